#include "pixels.h"

namespace {

BITMAPINFO TopDown32(std::int32_t width, std::int32_t height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

COLORREF FromBgrx(std::uint32_t bgrx) { return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF); }

Picture ReadFromDc(HDC dc, HBITMAP bitmap, std::int32_t width, std::int32_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  std::vector<std::uint32_t> raw(static_cast<size_t>(width) * height);
  BITMAPINFO info = TopDown32(width, height);
  if (GetDIBits(dc, bitmap, 0, height, raw.data(), &info, DIB_RGB_COLORS) != height) return Picture();
  for (std::uint32_t value : raw) picture.pixels.push_back(FromBgrx(value));
  return picture;
}

}  // namespace

Picture ReadBitmap(HBITMAP bitmap) {
  BITMAP info = {};
  if (GetObjectW(bitmap, sizeof(info), &info) == 0) return Picture();
  HDC screen = GetDC(nullptr);
  Picture picture = ReadFromDc(screen, bitmap, info.bmWidth, info.bmHeight);
  ReleaseDC(nullptr, screen);
  return picture;
}

Picture CaptureWindow(HWND window) {
  RECT rect = {};
  GetClientRect(window, &rect);
  std::int32_t width = rect.right;
  std::int32_t height = rect.bottom;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  Picture picture = ReadFromDc(screen, bitmap, width, height);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return picture;
}

HBITMAP MakeBitmap(const std::vector<std::string>& rows, COLORREF (*colourOf)(char)) {
  std::int32_t height = static_cast<std::int32_t>(rows.size());
  std::int32_t width = static_cast<std::int32_t>(rows.front().size());
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) SetPixel(memory, x, y, colourOf(rows[y][x]));
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return bitmap;
}
