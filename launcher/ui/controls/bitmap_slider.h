#pragma once

#include <windows.h>

#include <cstdint>

#include "classlib/bitmap.h"
#include "classlib/window.h"

// The launcher's bitmap progress bar: the empty channel bitmap (IDB_BAR_EMPTY)
// with, from its left end up to the position, a filled bitmap of the same
// size. Display-only: no mouse or keyboard input, no thumb, opaque bitmaps.
// Attached to a static control of its dialog. UI thread only.
class CBitmapSlider : public classlib::Window {
 public:
  // The range and the bar's insets inside the bitmap; the owner sets them.
  std::int32_t maximum = 100;
  std::int32_t minimum = 0;
  std::int32_t leftMargin = 0;
  std::int32_t rightMargin = 0;
  std::int32_t topMargin = 0;
  std::int32_t bottomMargin = 0;

  // Loads the channel and the given filled bitmap and sizes the window to
  // the channel; false (and no bitmaps) when either does not load.
  bool SetBitmaps(UINT filledBitmap);
  // Clamps the value into the range and repaints.
  void SetPos(std::int32_t value);
  std::int32_t GetPos() const { return position_; }

  // The first column that shows the channel: everything left of it is filled.
  std::int32_t PixelOfPosition(std::int32_t value) const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnPaint();
  void FreeBitmaps();

  std::int32_t position_ = 0;
  RECT client_ = {};
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool bitmapsSet_ = false;
  bool focused_ = false;
  classlib::Bitmap channel_;
  classlib::Bitmap filled_;
};

// x(p) = left + trunc((p - min) / (max - min) * (width - right - left)),
// computed in floating point; an empty range (min == max) fills nothing.
// The result stays within 0..width. Pure arithmetic.
std::int32_t SliderPixel(std::int32_t value, std::int32_t minimum, std::int32_t maximum, std::int32_t width,
                         std::int32_t leftMargin, std::int32_t rightMargin);
