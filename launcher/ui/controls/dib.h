#pragma once

#include <windows.h>

#include <cstddef>

#include "classlib/bitmap.h"

// A bitmap object whose handle is a DIB section: empty, made from a header
// and pixels, or read from a bitmap resource (the resource library first).
// Owned by the control that holds it; used on that control's thread.
class CDIB : public classlib::Bitmap {
 public:
  // Replaces the bitmap with a DIB section of that header (and colour table
  // or bit masks). When pixels are given, copies as many bytes as the
  // section holds, but never more than pixelBytes. False, copying nothing,
  // when the section cannot be made.
  bool Create(const BITMAPINFO* info, const void* pixels, size_t pixelBytes);
  // The frame's back buffer: 1122 x 692, 32 bits, bottom-up, no pixels.
  bool Create32();
  // Reads an RT_BITMAP resource. The resource is checked before use: the
  // header, the colour table (its used-colours count honoured), the bit masks
  // and the pixels must lie within the resource; otherwise false and empty.
  bool LoadFromResource(UINT id);
  bool LoadFromResource(LPCWSTR name);
};

// Where the pixels of a packed DIB (header, masks, colour table, pixels)
// begin, and how many bytes they take; false when the header describes
// something that does not fit in `size` bytes or that a DIB section cannot
// hold. Pure arithmetic, no window code.
bool LocatePackedDibPixels(const void* packed, size_t size, size_t* pixelOffset, size_t* pixelBytes);
