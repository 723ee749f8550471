/*
 * Builds GDI regions, cuts rectangles out of them and hands a finished one over to a window.
 */
#include "classlib/region.h"

namespace classlib {

Region Region::Rectangle(int left, int top, int right, int bottom) {
  return Region(CreateRectRgn(left, top, right, bottom));
}

bool Region::Subtract(int left, int top, int right, int bottom) {
  if (!*this) return false;
  Region cut = Rectangle(left, top, right, bottom);
  // An emptied region still counts as success, as NULLREGION is not ERROR: 0 to 10 less 0 to 20
  // leaves nothing and gives true.
  return cut && CombineRgn(Get(), Get(), cut.Get(), RGN_DIFF) != ERROR;
}

bool Region::Contains(int x, int y) const { return Get() != nullptr && PtInRegion(Get(), x, y); }

bool SetWindowRegion(HWND window, Region& region, bool redraw) {
  if (!region || SetWindowRgn(window, region.Get(), redraw) == 0) return false;
  region.Release();
  return true;
}

}  // namespace classlib
