#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Pixels as COLORREF values (RGB(r, g, b)), row by row from the top.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(std::int32_t x, std::int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A bitmap that is not selected into any device context.
Picture ReadBitmap(HBITMAP bitmap);
// What a window shows, its non-client area included, read in-process from
// its top-level window's device context (top-level windows without a
// non-client area). Call it while the window is known to be shown.
Picture CaptureWindowOnScreen(HWND window);
// Writes a picture as a 24-bit BMP file (40-byte header), for people to look at.
bool SaveBmp(const Picture& picture, const std::wstring& path);

// Bitmap 1111 of the stand-in resource library Brevanix.dll, the scroll bars'
// skin; the caller owns it. nullptr when the library or bitmap is missing.
HBITMAP LoadScrollSkin();
