// Pictures read pixel by pixel, for tests that judge what was drawn or shown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Pixels as COLORREF values (RGB(r, g, b)), row by row from the top. Empty
// (width 0) when nothing could be read.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<COLORREF> pixels;

  COLORREF At(std::int32_t x, std::int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a bitmap that is not selected into any device context.
Picture ReadBitmap(HBITMAP bitmap);
// Copies what a device context shows in `area` (the context's coordinates).
Picture CopyFromDc(HDC dc, const RECT& area);
