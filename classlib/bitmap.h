#pragma once

#include <windows.h>

#include "classlib/gdi_object.h"

namespace classlib {

// An owned bitmap handle.
class Bitmap : public GdiObject<HBITMAP> {
 public:
  using GdiObject::GdiObject;

  // Loads a bitmap resource (resource module first, then the program),
  // replacing the current one.
  bool LoadFromResource(UINT id);
  // A bitmap of the given size in the format of the device context.
  bool CreateCompatible(HDC dc, int width, int height);

  // Width and height in pixels; 0 x 0 without a bitmap.
  SIZE Size() const;
};

}  // namespace classlib
