/*
 * Turns packed bitmap data into DIB sections. LoadFromResource finds the resource, has
 * LocatePackedDibPixels check the header and work out where the pixels lie, and passes both to
 * Create, which makes the section and copies the bytes. CreateDIBSection reads the header and the
 * colour table or masks straight from the resource, so the check has to come first. Create32 goes
 * through the same Create with a fixed header and no pixels.
 */
#include "dib.h"

#include <cstdint>
#include <cstring>

#include "classlib/resource_module.h"

namespace {

constexpr LONG kFrameWidth = 1122;
constexpr LONG kFrameHeight = 692;
// Far beyond any skin; keeps a hostile header from asking for gigabytes.
constexpr std::uint64_t kMaxPixelBytes = 256u * 1024u * 1024u;

}  // namespace

bool LocatePackedDibPixels(const void* packed, size_t size, size_t* pixelOffset, size_t* pixelBytes) {
  BITMAPINFOHEADER header;
  if (packed == nullptr || size < sizeof(header)) return false;
  // Copied into a local so that reading the fields does not depend on how the data is aligned.
  std::memcpy(&header, packed, sizeof(header));
  if (header.biSize < sizeof(header) || header.biSize > size) return false;
  // A negative height is valid and means top-down rows; only zero is refused.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1) return false;
  const std::uint32_t bits = header.biBitCount;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;

  std::uint64_t offset = header.biSize;
  if (header.biCompression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return false;
    // The system reads the three masks at bytes 40-52 whatever the header's
    // size: after a 40-byte header, or inside a header of 52 bytes or more.
    // A header that ends between them leaves the masks cut in two.
    constexpr std::uint32_t kMasksEnd = sizeof(header) + 3 * sizeof(DWORD);
    if (header.biSize == sizeof(header)) {
      // The masks follow a 40-byte header, so the next part starts at 40 + 12 = 52; a larger
      // header already contains them and the offset stays at biSize.
      offset = kMasksEnd;
    } else if (header.biSize < kMasksEnd) {
      return false;
    }
  } else if (header.biCompression != BI_RGB) {
    return false;  // compressed pixels cannot go into a DIB section
  }
  std::uint64_t colours = header.biClrUsed;
  if (bits <= 8) {
    const std::uint64_t full = 1u << bits;
    // A count of zero, or one too large for the depth, means the full table: 4 bits give 16
    // entries, 64 bytes. Above 8 bits the count is used as it stands, because an optional palette
    // still sits before the pixels.
    if (colours == 0 || colours > full) colours = full;
  }
  offset += colours * sizeof(RGBQUAD);

  // Widened to 64 bits before negating, since the lowest 32-bit height has no positive 32-bit
  // counterpart.
  const std::uint64_t height = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
  // Rows are padded to whole 4-byte units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(header.biWidth) * bits + 31) / 32) * 4;
  const std::uint64_t needed = stride * height;
  // The offset is compared with the size first, so that size - offset cannot wrap around.
  if (needed == 0 || needed > kMaxPixelBytes || offset > size || needed > size - offset) return false;
  *pixelOffset = static_cast<size_t>(offset);
  *pixelBytes = static_cast<size_t>(needed);
  return true;
}

bool CDIB::Create(const BITMAPINFO* info, const void* pixels, size_t pixelBytes) {
  // The previous bitmap goes first, so a failed creation leaves the object empty rather than
  // holding the old picture.
  Reset();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  DeleteDC(dc);
  if (section == nullptr) return false;
  Reset(section);
  if (pixels != nullptr && bits != nullptr) {
    DIBSECTION described = {};
    GetObjectW(section, sizeof(described), &described);
    size_t sectionBytes = static_cast<size_t>(described.dsBm.bmWidthBytes) * static_cast<size_t>(described.dsBm.bmHeight);
    std::memcpy(bits, pixels, sectionBytes < pixelBytes ? sectionBytes : pixelBytes);
  }
  return true;
}

bool CDIB::Create32() {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kFrameWidth;
  info.bmiHeader.biHeight = kFrameHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return Create(&info, nullptr, 0);
}

bool CDIB::LoadFromResource(UINT id) { return LoadFromResource(MAKEINTRESOURCEW(id)); }

bool CDIB::LoadFromResource(LPCWSTR name) {
  Reset();
  HINSTANCE module = classlib::FindResourceModule(name, RT_BITMAP);
  if (module == nullptr) return false;
  HRSRC found = FindResourceW(module, name, RT_BITMAP);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return false;
  const size_t size = SizeofResource(module, found);
  size_t pixelOffset = 0;
  size_t pixelBytes = 0;
  if (!LocatePackedDibPixels(data, size, &pixelOffset, &pixelBytes)) return false;
  return Create(static_cast<const BITMAPINFO*>(data), static_cast<const BYTE*>(data) + pixelOffset, pixelBytes);
}
