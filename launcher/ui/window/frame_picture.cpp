#include "frame_picture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "system_error_exit.h"

std::unique_ptr<Gdiplus::Bitmap> LoadImageResource(HMODULE module, UINT id, const wchar_t* type) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (resource == nullptr) return nullptr;
  const DWORD size = SizeofResource(module, resource);
  if (size == 0) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return nullptr;

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return nullptr;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, bytes, size);
  GlobalUnlock(block);

  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || stream == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  // The bitmap takes its own reference on the stream and keeps it while it
  // lives; the stream frees the block when its last reference goes.
  std::unique_ptr<Gdiplus::Bitmap> image(new Gdiplus::Bitmap(stream));
  stream->Release();
  return image;
}

DWORD DrawFailureCode(Gdiplus::Status status, DWORD lastError) {
  switch (status) {
    case Gdiplus::Win32Error:
      return FailureCode(lastError);
    case Gdiplus::OutOfMemory:
      return ERROR_NOT_ENOUGH_MEMORY;
    case Gdiplus::FileNotFound:
      return ERROR_FILE_NOT_FOUND;
    case Gdiplus::AccessDenied:
      return ERROR_ACCESS_DENIED;
    case Gdiplus::NotImplemented:
    case Gdiplus::UnsupportedGdiplusVersion:
    case Gdiplus::GdiplusNotInitialized:
      return ERROR_NOT_SUPPORTED;
    default:
      // A picture that does not decode, or a bad argument built from it.
      return ERROR_INVALID_DATA;
  }
}

PictureLoad::~PictureLoad() {
  if (thread_.joinable()) thread_.join();
}

void PictureLoad::Start(HMODULE module, UINT id, const wchar_t* type) {
  if (thread_.joinable()) return;
  try {
    thread_ = std::thread([this, module, id, type] {
      // The decoder is a COM object. The apartment is left to end with the
      // thread: the image may keep the decoder, and it is used afterwards on
      // the window's thread (the codecs take calls from any apartment).
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      image_ = LoadImageResource(module, id, type);
    });
  } catch (const std::system_error&) {
    // No thread: nothing started, the caller decodes on its own thread.
  }
}

std::unique_ptr<Gdiplus::Bitmap> PictureLoad::Take() {
  if (thread_.joinable()) thread_.join();
  return std::move(image_);
}

namespace {

// The section's pixels as GDI+ addresses them: first row at the top. Where
// the top row lies is found by GDI's own pixel (0,0): the section's header
// does not tell, a top-down section reports a positive height.
bool DescribeSection(HDC dc, HBITMAP target, int width, int height, Gdiplus::BitmapData& pixels) {
  DIBSECTION section = {};
  if (GetObjectW(target, sizeof(section), &section) != sizeof(section)) return false;
  const BITMAP& bitmap = section.dsBm;
  if (bitmap.bmBits == nullptr || bitmap.bmBitsPixel != 32 || bitmap.bmWidth != width ||
      bitmap.bmHeight != height || section.dsBmih.biCompression != BI_RGB) {
    return false;
  }
  auto* bits = static_cast<BYTE*>(bitmap.bmBits);
  const INT stride = bitmap.bmWidthBytes;
  BYTE* const firstRow = bits;
  BYTE* const lastRow = bits + static_cast<std::ptrdiff_t>(height - 1) * stride;
  constexpr COLORREF kProbe = RGB(1, 2, 3);
  constexpr std::uint32_t kProbePixel = 0x010203;
  SetPixelV(dc, 0, 0, kProbe);
  GdiFlush();
  std::uint32_t top = 0, bottom = 0;
  std::memcpy(&top, firstRow, sizeof(top));
  std::memcpy(&bottom, lastRow, sizeof(bottom));
  // Transparent black again, as the caller gave it.
  std::memset(firstRow, 0, sizeof(top));
  std::memset(lastRow, 0, sizeof(bottom));
  const bool topDown = (top & 0xFFFFFF) == kProbePixel && (height == 1 || bottom == 0);
  const bool bottomUp = (bottom & 0xFFFFFF) == kProbePixel && top == 0;
  if (!topDown && !bottomUp) return false;
  pixels.Width = static_cast<UINT>(width);
  pixels.Height = static_cast<UINT>(height);
  pixels.PixelFormat = PixelFormat32bppPARGB;
  pixels.Stride = topDown ? stride : -stride;
  pixels.Scan0 = topDown ? firstRow : lastRow;
  pixels.Reserved = 0;
  return true;
}

bool ConvertIntoSection(Gdiplus::Bitmap& bitmap, HDC dc, HBITMAP target, int width, int height) {
  if (bitmap.GetWidth() != static_cast<UINT>(width) || bitmap.GetHeight() != static_cast<UINT>(height)) {
    return false;
  }
  Gdiplus::BitmapData pixels = {};
  if (!DescribeSection(dc, target, width, height, pixels)) return false;
  Gdiplus::Rect all(0, 0, width, height);
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                      PixelFormat32bppPARGB, &pixels) != Gdiplus::Ok) {
    return false;
  }
  return bitmap.UnlockBits(&pixels) == Gdiplus::Ok;
}

}  // namespace

Gdiplus::Status DrawFramePicture(Gdiplus::Bitmap& image, HDC dc, HBITMAP target, int width, int height) {
  if (ConvertIntoSection(image, dc, target, width, height)) return Gdiplus::Ok;
  Gdiplus::Graphics graphics(dc);
  return graphics.DrawImage(&image, 0, 0, width, height);
}
