/*
 * Takes a picture of the X root window and cuts a rectangle out of it, so that a test can compare
 * what is really on the screen with a bitmap resource. CaptureXScreen starts the host's xwd, polls
 * the dump file with ReadWholeFile until its size matches its own header, then turns the rows into
 * COLORREF pixels. FaceShownAt loads a bitmap, captures its place and counts the matching pixels.
 * Failures travel as empty values: no bytes, an empty picture, and in the end a share of 0.
 */
#include "x_screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host_path.h"
#include "window_test_support.h"

namespace {

// Opens with every share mode because the file is read while xwd may still be writing it. A file
// that cannot be opened, is empty or is read only in part gives no bytes, which the caller takes
// as "not there yet".
std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path) {
  std::vector<std::uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                         read != bytes.size())) {
    bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

// `field` counts 32-bit words, not bytes: field 4 is bytes 16 to 19, and 00 00 05 00 there gives
// 1280. Nothing is checked here, so the caller must first know that the whole header is present.
std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t field) {
  const std::size_t at = field * 4;
  return (static_cast<std::uint32_t>(bytes[at]) << 24) | (static_cast<std::uint32_t>(bytes[at + 1]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

// XWD header fields (32-bit big-endian words) that the reader needs.
enum XwdField : std::size_t {
  kHeaderSize = 0,
  kWidth = 4,
  kHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kColourCount = 19,
  // A count, not a field: 25 words are 100 bytes, the least that must be read before any field is
  // looked at.
  kHeaderFields = 25,
};

}  // namespace

Picture CaptureXScreen(const RECT& rect) {
  Picture picture;
  wchar_t display[64] = {};
  wchar_t folder[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"DISPLAY", display, 64) == 0 || GetTempPathW(MAX_PATH, folder) == 0) return picture;
  const std::wstring file =
      std::wstring(folder) + L"xscreen_" + std::to_wstring(GetCurrentProcessId()) + L".xwd";
  // The name differs only by process, so a dump left by an earlier capture would pass as complete
  // at the first look.
  DeleteFileW(file.c_str());
  const std::string hostFile = HostPath(file);
  if (hostFile.empty()) return picture;

  // Wine starts a host program for a host path; its handle cannot be waited
  // on, so the picture counts as written once its size holds every row.
  std::wstring command = L"Z:\\usr\\bin\\xwd -display " + std::wstring(display) + L" -root -silent -out " +
                         std::wstring(hostFile.begin(), hostFile.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command line, hence the writable buffer of `command`.
  if (!CreateProcessW(L"Z:\\usr\\bin\\xwd", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return picture;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  std::vector<std::uint8_t> bytes;
  auto complete = [&] {
    bytes = ReadWholeFile(file);
    if (bytes.size() < kHeaderFields * 4) return false;
    // Header, 12 bytes for each colour entry, then the rows. A header of 104 bytes, 256 colours
    // and 1024 rows of 5120 bytes make 104 + 3072 + 5242880 = 5246056.
    const std::size_t expected = BigEndian32(bytes, kHeaderSize) + BigEndian32(bytes, kColourCount) * 12 +
                                 static_cast<std::size_t>(BigEndian32(bytes, kBytesPerLine)) *
                                     BigEndian32(bytes, kHeight);
    return bytes.size() >= expected;
  };
  const bool written = WaitUntil(complete);
  // `bytes` keeps the read that was accepted, so the file can go before decoding, and it also goes
  // after a timeout.
  DeleteFileW(file.c_str());
  if (!written) return picture;

  const std::int32_t width = static_cast<std::int32_t>(BigEndian32(bytes, kWidth));
  // 24 or 32 bits per pixel, blue in the lowest byte of each pixel's value.
  const std::uint32_t pixelBytes = BigEndian32(bytes, kBitsPerPixel) / 8;
  // A row must hold all its pixels, or the offsets below would run into the next row: 1280 pixels
  // of 4 bytes need at least 5120. Rows may be longer because of padding.
  if ((pixelBytes != 3 && pixelBytes != 4) || BigEndian32(bytes, kBytesPerLine) < width * pixelBytes) return picture;

  const std::int32_t height = static_cast<std::int32_t>(BigEndian32(bytes, kHeight));
  const std::size_t stride = BigEndian32(bytes, kBytesPerLine);
  const bool mostFirst = BigEndian32(bytes, kByteOrder) == 1;
  const std::size_t pixels = BigEndian32(bytes, kHeaderSize) + BigEndian32(bytes, kColourCount) * 12;
  // Cuts the rectangle to the screen, so the picture can be smaller than `rect`: left -10 and
  // right 50 give columns 0 to 49.
  const LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
  const LONG right = std::min<LONG>(rect.right, width), bottom = std::min<LONG>(rect.bottom, height);
  if (right <= left || bottom <= top) return picture;
  picture.width = right - left;
  picture.height = bottom - top;
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (LONG y = top; y < bottom; ++y) {
    for (LONG x = left; x < right; ++x) {
      const std::uint8_t* p = &bytes[pixels + y * stride + x * pixelBytes];
      // 0x(00)RRGGBB in the file's byte order.
      const std::uint32_t last = pixelBytes - 1;
      // With 4 bytes, most significant first, `last` is 3 and red, green and blue are p[1], p[2]
      // and p[3]; with 3 bytes they are p[0], p[1] and p[2].
      const std::uint8_t r = mostFirst ? p[last - 2] : p[2];
      const std::uint8_t g = mostFirst ? p[last - 1] : p[1];
      const std::uint8_t b = mostFirst ? p[last] : p[0];
      picture.pixels.push_back(RGB(r, g, b));
    }
  }
  return picture;
}

// A result of 0 can mean that nothing matched, but also that the bitmap or the screen could not be
// read.
double FaceShownAt(UINT faceId, const RECT& place) {
  HMODULE library = GetModuleHandleW(L"Brevanix.dll");
  HBITMAP face = static_cast<HBITMAP>(
      LoadImageW(library, MAKEINTRESOURCEW(faceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  const Picture wanted = ReadBitmap(face);
  DeleteObject(face);
  const Picture shown = CaptureXScreen(place);
  if (wanted.width == 0 || shown.width == 0) return 0;
  int drawn = 0;
  int same = 0;
  for (int y = 0; y < std::min(wanted.height, shown.height); ++y) {
    for (int x = 0; x < std::min(wanted.width, shown.width); ++x) {
      const COLORREF pixel = wanted.At(x, y);
      if (pixel == RGB(0, 255, 0)) continue;
      ++drawn;
      const COLORREF seen = shown.At(x, y);
      // Each channel may be off by up to 7: 100 against 107 still matches, 108 does not.
      if (std::abs(GetRValue(pixel) - GetRValue(seen)) < 8 && std::abs(GetGValue(pixel) - GetGValue(seen)) < 8 &&
          std::abs(GetBValue(pixel) - GetBValue(seen)) < 8) {
        ++same;
      }
    }
  }
  // 90 matches among 100 drawn pixels give 0.9; a bitmap without drawn pixels gives 0 instead of a
  // division by zero.
  return drawn == 0 ? 0 : static_cast<double>(same) / drawn;
}
