/*
 * Gives the painter a device context with the target's mapping, backed by a bitmap, and copies the
 * result to the target on destruction. For a raster printer dc_ is the target itself, so there is
 * nothing to copy back or free.
 */
#include "progress_mem_dc.h"

CProgressMemDC::CProgressMemDC(HDC target, const RECT* rect, bool copyBackground)
    : DeviceContext(nullptr), target_(target), inMemory_(GetDeviceCaps(target, TECHNOLOGY) != DT_RASPRINTER) {
  if (rect != nullptr) {
    rect_ = *rect;
  } else {
    GetClipBox(target, &rect_);
  }
  if (inMemory_) {
    dc_ = CreateCompatibleDC(target);
    RECT device = rect_;
    // The bitmap is sized in device pixels, so the rectangle is converted here and turned back
    // into logical units once the size is known.
    LPtoDP(target, reinterpret_cast<POINT*>(&device), 2);
    bitmap_ = CreateCompatibleBitmap(target, device.right - device.left, device.bottom - device.top);
    previousBitmap_ = SelectObject(dc_, bitmap_);
    SetMapMode(dc_, GetMapMode(target));
    SIZE extent = {};
    GetWindowExtEx(target, &extent);
    SetWindowExtEx(dc_, extent.cx, extent.cy, nullptr);
    GetViewportExtEx(target, &extent);
    SetViewportExtEx(dc_, extent.cx, extent.cy, nullptr);
    DPtoLP(target, reinterpret_cast<POINT*>(&device), 2);
    rect_ = device;
    // Maps the rectangle's corner to the bitmap's first pixel: with a corner at (40, 20), drawing
    // at (40, 20) lands on (0, 0).
    SetWindowOrgEx(dc_, rect_.left, rect_.top, nullptr);
  } else {
    dc_ = target;
  }
  if (copyBackground) {
    BitBlt(dc_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, target, rect_.left,
           rect_.top, SRCCOPY);
  } else {
    HBRUSH background = CreateSolidBrush(GetBkColor(target));
    FillRect(dc_, &rect_, background);
    DeleteObject(background);
  }
}

CProgressMemDC::~CProgressMemDC() {
  RestoreSelections();
  if (!inMemory_) return;  // the printer's surface is the caller's
  BitBlt(target_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, dc_, rect_.left,
         rect_.top, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, so the earlier one goes back first.
  SelectObject(dc_, previousBitmap_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}
