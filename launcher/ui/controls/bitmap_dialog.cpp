/*
 * Copies a background bitmap into the client area on each paint, then lets a subclass draw over
 * it. The bitmap has to be loaded and the shaped flag set before the region is applied, since size
 * and outline are taken from the loaded bitmap. Static children get a hollow brush, so the copied
 * picture stays visible behind their text.
 */
#include "bitmap_dialog.h"

#include "classlib/device_context.h"
#include "classlib/region.h"
#include "key_colour_region.h"

namespace {

constexpr COLORREF kKeyColour = RGB(0, 255, 0);

}  // namespace

CBitmapDialog::~CBitmapDialog() { FreeBackground(); }

void CBitmapDialog::SetBackgroundBitmap(UINT id) {
  FreeBackground();
  if (background_.LoadFromResource(id)) {
    backgroundOwned_ = true;
    hasBackground_ = true;
  }
}

void CBitmapDialog::FreeBackground() {
  if (backgroundOwned_) {
    background_.Reset();
    backgroundOwned_ = false;
  }
  hasBackground_ = false;
}

void CBitmapDialog::ApplyWindowRegion() {
  if (!shapedRegion_) {
    RECT window = {};
    GetWindowRect(Handle(), &window);
    // A window region is relative to the window's own corner, so a window spanning 100 to 500 on
    // screen gives 0 to 400 here.
    classlib::Region plain = classlib::Region::Rectangle(0, 0, window.right - window.left, window.bottom - window.top);
    classlib::SetWindowRegion(Handle(), plain, true);
    return;
  }
  if (!hasBackground_) return;
  SIZE size = background_.Size();
  backgroundWidth_ = size.cx;
  backgroundHeight_ = size.cy;
  // Without SWP_NOMOVE this also moves the window to 0, 0; CenterWindow has to follow, once the
  // new size is set.
  SetWindowPos(Handle(), nullptr, 0, 0, backgroundWidth_, backgroundHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow();
  classlib::Region shape = KeyColourRegion(background_.Get(), kKeyColour);
  classlib::SetWindowRegion(Handle(), shape, true);
}

void CBitmapDialog::OnPaint() {
  classlib::PaintDC paint(Handle());
  if (!hasBackground_) return;
  RECT client = {};
  GetClientRect(Handle(), &client);
  classlib::MemoryDC source(paint.Get());
  source.Select(background_.Get());
  BitBlt(paint.Get(), 0, 0, client.right, client.bottom, source.Get(), 0, 0, SRCCOPY);
  DrawOverBackground(paint.Get());
}

HBRUSH CBitmapDialog::OnCtlColor(HDC dc, HWND child, UINT kind) {
  HBRUSH brush = Dialog::OnCtlColor(dc, child, kind);
  if (!transparentStatics_ || kind != CTLCOLOR_STATIC) return brush;
  wchar_t className[256] = {};
  GetClassNameW(child, className, 256);
  // Trackbars ask for their background as CTLCOLOR_STATIC too; they keep the base class's brush.
  if (lstrcmpiW(className, L"msctls_trackbar32") == 0) return brush;
  SetBkMode(dc, TRANSPARENT);
  return hollowBrush_;
}

LRESULT CBitmapDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_NCHITTEST:
      // The system treats the press as one on a title bar and runs the drag itself.
      if (dragAnywhere_) return HTCAPTION;
      break;
    default:
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}
