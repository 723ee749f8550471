/*
 * Draws a progress bar from two bitmaps that meet at one column. SetBitmaps has to succeed before
 * more than the focus frame is painted, and it sets the width onto which SliderPixel maps
 * positions. SetPos only stores the clamped value and invalidates; OnPaint works out the column
 * afresh, so a changed range or margin shows at the next repaint.
 */
#include "bitmap_slider.h"

#include <algorithm>

#include "classlib/device_context.h"
#include "progress_mem_dc.h"
#include "resource_ids.h"

std::int32_t SliderPixel(std::int32_t value, std::int32_t minimum, std::int32_t maximum, std::int32_t width,
                         std::int32_t leftMargin, std::int32_t rightMargin) {
  double x = leftMargin;
  if (maximum != minimum) {
    // Subtracting in double keeps a wide range from overflowing 32 bits. Value 25 in 0..100, width
    // 200 and margins of 10 give 10 + 0.25 * 180 = 55.
    x += static_cast<double>(value - static_cast<double>(minimum)) / (static_cast<double>(maximum) - minimum) *
         (static_cast<double>(width) - rightMargin - leftMargin);
  }
  if (x <= 0) return 0;
  if (x >= width) return width;
  return static_cast<std::int32_t>(x);  // truncated toward zero
}

std::int32_t CBitmapSlider::PixelOfPosition(std::int32_t value) const {
  return SliderPixel(value, minimum, maximum, width_, leftMargin, rightMargin);
}

void CBitmapSlider::FreeBitmaps() {
  channel_.Reset();
  filled_.Reset();
}

bool CBitmapSlider::SetBitmaps(UINT filledBitmap) {
  channel_.Reset();
  if (!channel_.LoadFromResource(IDB_BAR_EMPTY)) return false;
  filled_.Reset();
  if (!filled_.LoadFromResource(filledBitmap)) {
    // bitmapsSet_ may still be true from an earlier call, so it is OnPaint's test of the bitmaps
    // themselves that stops the drawing.
    channel_.Reset();
    return false;
  }
  SIZE size = channel_.Size();
  width_ = size.cx;
  height_ = size.cy;
  SetWindowPos(Handle(), nullptr, 0, 0, width_, height_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(Handle(), &client_);
  bitmapsSet_ = true;
  return true;
}

void CBitmapSlider::SetPos(std::int32_t value) {
  if (value > maximum) value = maximum;
  if (value < minimum) value = minimum;
  position_ = value;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void CBitmapSlider::OnPaint() {
  classlib::PaintDC paint(Handle());
  RECT client = {};
  GetClientRect(Handle(), &client);
  CProgressMemDC buffer(paint.Get(), &client, false);
  if (bitmapsSet_ && channel_ && filled_) {
    const std::int32_t x = PixelOfPosition(position_);
    classlib::MemoryDC source(paint.Get());
    if (x > 0) {
      source.Select(filled_.Get());
      BitBlt(buffer.Get(), 0, 0, x, height_, source.Get(), 0, 0, SRCCOPY);
    }
    // Source and target share the offset x, so the two pictures stay aligned: with width 200 and x
    // 55, the channel supplies columns 55 to 199.
    if (x < width_) {
      source.Select(channel_.Get());
      BitBlt(buffer.Get(), x, 0, width_ - x, height_, source.Get(), x, 0, SRCCOPY);
    }
  }
  if (focused_) DrawFocusRect(buffer.Get(), &client);
}

LRESULT CBitmapSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // Reports the erase as done, so the old picture stays up until OnPaint replaces it and the
      // bar does not flicker.
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
      return 0;
    case WM_GETDLGCODE:
      // While Tab is down the base class answers, so this control does not claim the key and
      // dialog navigation can go on.
      if (GetKeyState(VK_TAB) < 0) break;
      return DLGC_WANTALLKEYS;
    case WM_SETFOCUS: {
      LRESULT result = Window::WindowProc(message, wParam, lParam);
      focused_ = true;
      InvalidateRect(Handle(), nullptr, TRUE);
      return result;
    }
    case WM_KILLFOCUS: {
      LRESULT result = Window::WindowProc(message, wParam, lParam);
      focused_ = false;
      InvalidateRect(Handle(), nullptr, TRUE);
      return result;
    }
    case WM_DESTROY: {
      LRESULT result = Window::WindowProc(message, wParam, lParam);
      FreeBitmaps();
      bitmapsSet_ = false;
      return result;
    }
    default:
      break;
  }
  return Window::WindowProc(message, wParam, lParam);
}
