#include "bmp_button.h"

#include <algorithm>

#include "classlib/device_context.h"
#include "key_colour_region.h"

namespace {

// The colour cut out of the window region, whatever the key colour member.
constexpr COLORREF kRegionKey = RGB(0, 255, 0);

}  // namespace

void CBmpButton::FreeBitmaps() {
  disabled_.Reset();
  hoverFace_.Reset();
  pressed_.Reset();
  normal_.Reset();
}

bool CBmpButton::SetBitmaps(UINT normal, UINT pressed, UINT hover, UINT disabled, COLORREF key) {
  FreeBitmaps();
  key_ = key;
  if (!normal_.LoadFromResource(normal)) return false;
  bool all = true;
  if (pressed != 0 && !pressed_.LoadFromResource(pressed)) all = false;
  if (hover != 0 && !hoverFace_.LoadFromResource(hover)) all = false;
  if (disabled != 0 && !disabled_.LoadFromResource(disabled)) all = false;
  if (Handle() != nullptr) {
    classlib::Region shape = KeyColourRegion(normal_.Get(), kRegionKey);
    classlib::SetWindowRegion(Handle(), shape, true);
  }
  return all;
}

const CDIB& CBmpButton::ChooseFace(UINT state) const {
  if ((state & ODS_SELECTED) != 0 && pressed_) return pressed_;
  if ((state & ODS_DISABLED) != 0 && disabled_) return disabled_;
  if (hover_ && hoverFace_) return hoverFace_;
  return normal_;
}

void CBmpButton::DrawItem(const DRAWITEMSTRUCT& item) {
  const CDIB& face = ChooseFace(item.itemState);
  // Without a face the button draws nothing: the parent shows through.
  if (!face) return;
  SIZE size = face.Size();
  int width = std::min<int>(item.rcItem.right - item.rcItem.left, size.cx);
  int height = std::min<int>(item.rcItem.bottom - item.rcItem.top, size.cy);
  if (width <= 0 || height <= 0) return;
  classlib::MemoryDC source(item.hDC);
  source.Select(face.Get());
  if (drawMode == 1) {
    TransparentBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, source.Get(), 0, 0, width, height, key_);
  } else {
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, source.Get(), 0, 0, SRCCOPY);
  }
}

void CBmpButton::PreSubclassWindow() {
  // The control must ask us to draw it.
  LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  if ((style & BS_TYPEMASK) != BS_OWNERDRAW) {
    SetWindowLongPtrW(Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
  }
}

bool CBmpButton::OnReflectedMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != WM_DRAWITEM) return false;
  DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  *result = TRUE;
  return true;
}

void CBmpButton::SetHover(bool hover) {
  hover_ = hover;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void CBmpButton::OnMouseMove(LPARAM lParam) {
  POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(Handle(), &point);
  HWND under = WindowFromPoint(point);
  if (under == Handle()) {
    if (hover_) return;
    SetHover(true);
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, Handle(), 0};
    _TrackMouseEvent(&track);
  } else if (hover_) {
    // A part cut away by the region, or outside while we hold the capture.
    SetHover(false);
  }
}

LRESULT CBmpButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return FALSE;
    case WM_MOUSEMOVE: {
      LRESULT result = Window::WindowProc(message, wParam, lParam);
      OnMouseMove(lParam);
      return result;
    }
    case WM_MOUSELEAVE:
      if (hover_) SetHover(false);
      return 0;
    case WM_LBUTTONDBLCLK:
      // The button control turns the second click of an owner-drawn button
      // into BN_DOUBLECLICKED only; pressing it keeps every click a click.
      return Window::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    default:
      return Window::WindowProc(message, wParam, lParam);
  }
}
