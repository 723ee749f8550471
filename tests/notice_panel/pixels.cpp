/*
 * Moves pixels through GDI both ways: out of a window's DC into a Picture, or one by one into a
 * new bitmap that the caller must delete.
 */
#include "pixels.h"

#include <cstdint>

Picture CaptureWindow(HWND window) {
  RECT rect = {};
  GetClientRect(window, &rect);
  HDC dc = GetDC(window);
  Picture picture = CopyFromDc(dc, rect);
  if (dc != nullptr) ReleaseDC(window, dc);
  return picture;
}

HBITMAP MakeBitmap(const std::vector<std::string>& rows, COLORREF (*colourOf)(char)) {
  std::int32_t height = static_cast<std::int32_t>(rows.size());
  std::int32_t width = static_cast<std::int32_t>(rows.front().size());
  HDC screen = GetDC(nullptr);
  // Made from the screen DC, since a fresh memory DC would give a monochrome bitmap.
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
