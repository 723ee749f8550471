#include "notice_panel/vyrdtest_dlg.h"

#include <algorithm>

#include "classlib/bitmap.h"
#include "classlib/device_context.h"
#include "notice_panel/bar_composer.h"

namespace {

constexpr DWORD kStepDelayMs = 10;
constexpr DWORD kHoldAtFullBarMs = 200;

// Ends a panel whose first paint never comes; the animation itself ends it
// long before.
constexpr UINT_PTR kSafetyTimerId = 1;
constexpr UINT kSafetyDelayMs = 4000;

}  // namespace

CVyrdtestDlg::CVyrdtestDlg() : Dialog(IDD) {}

BOOL CVyrdtestDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  // Without the panel the window would be 0 x 0 pixels and never paint, so it
  // would never close: end at once instead.
  if (!panel_.LoadFromResource(IDB_NOTICE_PANEL)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  SIZE size = panel_.Size();
  // Exactly a tool window: no taskbar button.
  SetWindowLongPtrW(Handle(), GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, size.cx, size.cy, SWP_NOMOVE);
  classlib::Region shape = panel_.CreateContourRegion();
  classlib::SetWindowRegion(Handle(), shape, true);
  trackCut_ = panel_.CreateContourRegion(kTrackColourPixel.x, kTrackColourPixel.y);
  bar_.LoadFromResource(IDB_NOTICE_BAR);
  SetTimer(Handle(), kSafetyTimerId, kSafetyDelayMs, nullptr);
  return TRUE;
}

LRESULT CVyrdtestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // Every frame covers the whole window; erasing would only flicker.
      return TRUE;
    case WM_NCLBUTTONDBLCLK: {
      LRESULT result = Dialog::WindowProc(message, wParam, lParam);
      EndDialog(IDCANCEL);
      return result;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCAPTION) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
        return TRUE;
      }
      break;
    case WM_TIMER:
      if (wParam == kSafetyTimerId) {
        KillTimer(Handle(), kSafetyTimerId);
        if (!animationStarted_) EndDialog(IDCANCEL);
        return 0;
      }
      break;
    default:
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

void CVyrdtestDlg::OnPaint() {
  classlib::PaintDC paint(Handle());
  if (animationStarted_) {
    // A later paint shows the last frame: the panel with the full bar.
    classlib::MemoryDC bar(paint.Get());
    bar.Select(bar_.Get());
    panel_.DrawContourBitmap(paint.Get());
    SIZE barSize = bar_.Size();
    ComposeBarStep(paint.Get(), panel_, bar.Get(), barSize.cy, trackCut_.Get(), kTrackOrigin, barSize.cx);
    return;
  }
  animationStarted_ = true;
  KillTimer(Handle(), kSafetyTimerId);
  RunAnimation();
}

void CVyrdtestDlg::MoveToScreenCorner() {
  SIZE size = panel_.Size();
  LONG caption = GetSystemMetrics(SM_CYCAPTION);
  LONG x = GetSystemMetrics(SM_CXFULLSCREEN) - caption - size.cx;
  LONG y = GetSystemMetrics(SM_CYFULLSCREEN) + caption - size.cy;
  // On Windows this is the bottom of the work area already; systems that
  // report a full-screen height beyond the work area would push the panel
  // partly off the screen, so keep it inside.
  RECT workArea = {};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0)) {
    x = std::max(workArea.left, std::min(x, workArea.right - size.cx));
    y = std::max(workArea.top, std::min(y, workArea.bottom - size.cy));
  }
  MoveWindow(Handle(), x, y, size.cx, size.cy, TRUE);
}

// Holds the window's thread for the whole animation: the panel reads no input
// while its bar fills, and closes itself at the end.
void CVyrdtestDlg::RunAnimation() {
  MoveToScreenCorner();
  {
    SIZE panelSize = panel_.Size();
    SIZE barSize = bar_.Size();
    // Frames go to the whole client area, not only to the part that was
    // invalid when this paint began.
    classlib::ClientDC window(Handle());
    classlib::Bitmap frameBitmap;
    frameBitmap.CreateCompatible(window.Get(), panelSize.cx, panelSize.cy);
    classlib::MemoryDC frame(window.Get());
    frame.Select(frameBitmap.Get());
    auto show = [&] { BitBlt(window.Get(), 0, 0, panelSize.cx, panelSize.cy, frame.Get(), 0, 0, SRCCOPY); };

    panel_.DrawContourBitmap(frame.Get());
    SelectClipRgn(frame.Get(), nullptr);
    show();

    classlib::MemoryDC bar(window.Get());
    bar.Select(bar_.Get());
    for (int columns = 1; columns <= barSize.cx; ++columns) {
      ComposeBarStep(frame.Get(), panel_, bar.Get(), barSize.cy, trackCut_.Get(), kTrackOrigin, columns);
      show();
      Sleep(kStepDelayMs);
    }
    Sleep(kHoldAtFullBarMs);
  }  // The contexts put back their objects before they and the frame bitmap go.
  SendMessageW(Handle(), WM_CLOSE, 0, 0);
}
