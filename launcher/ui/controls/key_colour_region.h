#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "classlib/region.h"

// The shape of a skin bitmap: every pixel that is not exactly the key colour,
// as the union of one-row rectangles, one per maximal run of such pixels
// (no colour tolerance). An all-key bitmap gives an empty region; nullptr
// when the bitmap cannot be read. The bitmap must not be selected into a
// device context.
classlib::Region KeyColourRegion(HBITMAP bitmap, COLORREF key);

// The same runs from pixels given as COLORREF rows (top row first), without
// any window code: {x0, y, x1} per run, x1 exclusive.
struct PixelRun {
  std::int32_t x0;
  std::int32_t y;
  std::int32_t x1;
};
std::vector<PixelRun> FindNonKeyRuns(const std::vector<COLORREF>& pixels, std::int32_t width, std::int32_t height,
                                     COLORREF key);
