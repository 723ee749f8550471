/*
 * Turns a bitmap into a window shape by cutting out the pixels of one colour, and draws the
 * bitmap. The member functions select the bitmap into a memory device context; BuildContourRegion
 * then scans it row by row.
 */
#include "notice_panel/contour_bitmap.h"

#include "classlib/device_context.h"

classlib::Region CContourBitmap::CreateContourRegion() const { return CreateContourRegion(0, 0); }

classlib::Region CContourBitmap::CreateContourRegion(int x, int y) const {
  SIZE size = Size();
  // Outside the bitmap GetPixel would give CLR_INVALID, which is no usable key colour.
  if (!*this || x < 0 || y < 0 || x >= size.cx || y >= size.cy) return classlib::Region();
  classlib::MemoryDC dc;
  dc.Select(Get());
  return BuildContourRegion(dc.Get(), size, GetPixel(dc.Get(), x, y));
}

bool CContourBitmap::DrawContourBitmap(HDC dc) const {
  if (dc == nullptr || !*this) return false;
  SIZE size = Size();
  classlib::MemoryDC source(dc);
  source.Select(Get());
  return BitBlt(dc, 0, 0, size.cx, size.cy, source.Get(), 0, 0, SRCCOPY) != FALSE;
}

classlib::Region BuildContourRegion(HDC dc, SIZE size, COLORREF key) {
  classlib::Region region = classlib::Region::Rectangle(0, 0, size.cx, size.cy);
  for (int y = 0; y < size.cy; ++y) {
    int runStart = -1;
    // x == width counts as not key-coloured, so a run at the right edge ends.
    for (int x = 0; x <= size.cx; ++x) {
      bool isKey = x < size.cx && GetPixel(dc, x, y) == key;
      if (isKey && runStart < 0) {
        runStart = x;
      } else if (!isKey && runStart >= 0) {
        // Whole runs are cut, not single pixels, which saves region operations: key pixels at x =
        // 2 and 3 remove the one-row rectangle from 2 to 4, right edge excluded.
        region.Subtract(runStart, y, x, y + 1);
        runStart = -1;
      }
    }
  }
  return region;
}
