#pragma once

#include <windows.h>

#include "classlib/device_context.h"

// A memory drawing surface for one paint: drawing in the target's logical
// coordinates lands in a bitmap of the buffered rectangle, which is copied
// to the target in one operation when the object ends, so the control does
// not flicker. On a printer it draws straight onto the printer's surface.
// Lives on the stack of the painting thread.
class CProgressMemDC : public classlib::DeviceContext {
 public:
  // rect: the buffered rectangle in logical units, or nullptr for the
  // target's clip box. copyBackground: start from the target's pixels;
  // otherwise the rectangle starts filled with the target's background colour.
  CProgressMemDC(HDC target, const RECT* rect, bool copyBackground);
  ~CProgressMemDC();

  bool InMemory() const { return inMemory_; }
  const RECT& Rect() const { return rect_; }

 private:
  HDC target_;
  RECT rect_ = {};
  bool inMemory_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previousBitmap_ = nullptr;
};
