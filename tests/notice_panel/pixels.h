#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Test helpers for looking at pictures pixel by pixel.

// Pixels as COLORREF values (RGB(r, g, b)), row by row from the top.
struct Picture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<COLORREF> pixels;

  COLORREF At(std::int32_t x, std::int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a bitmap that is not selected into any device context.
Picture ReadBitmap(HBITMAP bitmap);
// Copies what a window shows in its client area.
Picture CaptureWindow(HWND window);
// A screen-compatible bitmap made from rows of text, one character per
// pixel, coloured by `colourOf`.
HBITMAP MakeBitmap(const std::vector<std::string>& rows, COLORREF (*colourOf)(char));
