#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "picture.h"

// Test helpers for the panel's pictures.

// Copies what a window shows in its client area.
Picture CaptureWindow(HWND window);
// A screen-compatible bitmap made from rows of text, one character per
// pixel, coloured by `colourOf`.
HBITMAP MakeBitmap(const std::vector<std::string>& rows, COLORREF (*colourOf)(char));
