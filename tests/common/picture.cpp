/*
 * Gets pixels out of GDI as plain COLORREF rows. A bitmap is read directly; a device context is
 * first copied into a temporary bitmap, which then goes through the same reader. Every failure
 * ends in an empty Picture, so callers need only check its width.
 */
#include "picture.h"

namespace {

// A 32-bit DIB pixel has blue in its lowest byte, a COLORREF has red there: 0x112233 becomes
// 0x332211.
COLORREF FromBgrx(std::uint32_t bgrx) { return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF); }

// Reads a bitmap through `dc` (any context compatible with it; the bitmap
// must not be selected into another one).
Picture ReadBitmapThrough(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return Picture();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> raw(static_cast<size_t>(width) * height);
  // Fewer rows than asked for count as a failure, so a half-filled picture is never returned.
  if (GetDIBits(dc, bitmap, 0, height, raw.data(), &info, DIB_RGB_COLORS) != height) return Picture();
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.reserve(raw.size());
  for (std::uint32_t value : raw) picture.pixels.push_back(FromBgrx(value));
  return picture;
}

}  // namespace

Picture ReadBitmap(HBITMAP bitmap) {
  BITMAP info = {};
  if (GetObjectW(bitmap, sizeof(info), &info) == 0) return Picture();
  HDC screen = GetDC(nullptr);
  Picture picture = ReadBitmapThrough(screen, bitmap, info.bmWidth, info.bmHeight);
  ReleaseDC(nullptr, screen);
  return picture;
}

Picture CopyFromDc(HDC dc, const RECT& area) {
  const std::int32_t width = area.right - area.left;
  const std::int32_t height = area.bottom - area.top;
  if (dc == nullptr || width <= 0 || height <= 0) return Picture();
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  Picture picture;
  if (memory != nullptr && bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // CAPTUREBLT: layered windows on top are part of what is shown.
    const BOOL copied = BitBlt(memory, 0, 0, width, height, dc, area.left, area.top, SRCCOPY | CAPTUREBLT);
    // GetDIBits needs a bitmap that is not selected into a context, so it is taken out before the
    // read below.
    SelectObject(memory, old);
    if (copied) picture = ReadBitmapThrough(dc, bitmap, width, height);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  return picture;
}
