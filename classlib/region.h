#pragma once

#include <windows.h>

#include "classlib/gdi_object.h"

namespace classlib {

// An owned region handle.
class Region : public GdiObject<HRGN> {
 public:
  using GdiObject::GdiObject;

  static Region Rectangle(int left, int top, int right, int bottom);

  // Removes a rectangle from the region.
  bool Subtract(int left, int top, int right, int bottom);
  bool Contains(int x, int y) const;
};

// Sets a window's region. The system owns the region once the window takes
// it; a region the window refuses stays with the caller and is deleted there.
bool SetWindowRegion(HWND window, Region& region, bool redraw);

}  // namespace classlib
