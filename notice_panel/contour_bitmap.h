#pragma once

#include <windows.h>

#include "classlib/bitmap.h"
#include "classlib/region.h"

// A bitmap that makes a window region from its own pixels: the bitmap's
// rectangle minus every pixel of a key colour.
class CContourBitmap : public classlib::Bitmap {
 public:
  // Key colour: that of pixel (0, 0). No region without a bitmap.
  classlib::Region CreateContourRegion() const;
  // Key colour: that of pixel (x, y). No region without a bitmap or when the
  // pixel lies outside it.
  classlib::Region CreateContourRegion(int x, int y) const;
  // Copies the whole bitmap to (0, 0) of the device context; false without a
  // device context or a bitmap, or when the copy fails.
  bool DrawContourBitmap(HDC dc) const;
};

// The shared step of the region operations: `dc` is a memory device context
// with a bitmap of `size` selected.
classlib::Region BuildContourRegion(HDC dc, SIZE size, COLORREF key);
