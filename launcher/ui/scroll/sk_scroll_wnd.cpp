/*
 * Puts a skinned frame in the place of a window and moves that window inside it. SkinWndScroll
 * builds the frame, clip window and bars, then hooks the window; UnskinWndScroll takes the hook
 * off and, unless the frame is being destroyed, puts the window back. A bar's message goes through
 * ForwardScroll to the window, whose state is read back; the window's own scrolling is picked up
 * by FollowWindow on a background erase or the timer. WM_NCCALCSIZE leads to LayOutBars and then,
 * by a posted message, LayOutClip. busy_ mutes the hook while the frame itself acts on the window.
 */
#include "sk_scroll_wnd.h"

#include <utility>

#include "classlib/resource_module.h"
#include "control_window_class.h"
#include "parent_notifications.h"
#include "scroll_clip_window.h"
#include "skin_cells.h"

namespace {

constexpr wchar_t kFrameClassName[] = L"BrevanixSkinScrollFrame";
constexpr wchar_t kFrameName[] = L"SkinScrollBarFrame";

// While a window is wrapped, its user-data slot belongs to the frame: any other non-zero value
// there would be taken for a frame pointer.
SkScrollWnd* FrameOf(HWND wrapped) { return reinterpret_cast<SkScrollWnd*>(GetWindowLongPtrW(wrapped, GWLP_USERDATA)); }

bool HasStyle(HWND window, LONG_PTR bit) { return (GetWindowLongPtrW(window, GWL_STYLE) & bit) != 0; }

// Moves and sizes a window and has its non-client area worked out again:
// Wine sends no WM_NCCALCSIZE for a move that keeps the size, and the bars'
// layout runs from that message.
void MoveWithFrameChange(HWND window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

bool SameState(const SCROLLINFO& window, const ScrollValues& bar) {
  return window.nMin == bar.minimum && window.nMax == bar.maximum && window.nPos == bar.position &&
         window.nPage == bar.page;
}

}  // namespace

SkScrollWnd::~SkScrollWnd() {
  if (skin_ != nullptr) DeleteObject(skin_);
}

bool SkScrollWnd::Create(HWND parent, DWORD style, const RECT& rect, std::int32_t id) {
  if (!RegisterControlClass(kFrameClassName, &SkScrollWnd::FrameProcedure, 0, sizeof(LONG_PTR))) return false;
  // A container for the dialog's keyboard: Tab reaches the wrapped control.
  return CreateWindowExW(WS_EX_CONTROLPARENT, kFrameClassName, kFrameName, style, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), classlib::CodeModule(), this) != nullptr;
}

LRESULT CALLBACK SkScrollWnd::FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* frame = static_cast<SkScrollWnd*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    frame->window_ = window;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(frame));
  }
  auto* frame = reinterpret_cast<SkScrollWnd*>(GetWindowLongPtrW(window, 0));
  if (frame == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The last message of the frame, after every child is gone: the one
    // place where the frame object is freed.
    SetWindowLongPtrW(window, 0, 0);
    frame->window_ = nullptr;
    delete frame;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return frame->WindowProc(message, wParam, lParam);
}

LRESULT SkScrollWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsParentNotification(message)) return RelayToParent(window_, message, wParam, lParam);
  switch (message) {
    case WM_SIZE: {
      DefWindowProcW(window_, message, wParam, lParam);
      const std::int32_t width = LOWORD(lParam);
      const std::int32_t height = HIWORD(lParam);
      // The window gets the frame's full size; its WM_NCCALCSIZE then lays out the bars and the
      // clip. A size of zero either way is skipped.
      if (width != 0 && height != 0 && wrapped_ != nullptr) MoveWithFrameChange(wrapped_, 0, 0, width, height);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      ForwardScroll(message, wParam, reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_PAINT:
      PaintSizeBox();
      return 0;
    case WM_TIMER:
      // Catches what the window did by itself (keys, new rows) between its
      // background erases; a bar in a drag shows the drag instead.
      for (SkScrollBar* bar : {&horizontal_, &vertical_}) {
        SCROLLINFO info;
        if (wrapped_ != nullptr && HasStyle(bar->Handle(), WS_VISIBLE) && !bar->IsDragging()) FollowWindow(*bar, info);
      }
      return 0;
    case kLayOutClipMessage:
      return LayOutClip(wParam != 0, lParam != 0);
    case WM_DESTROY:
      // A parent gets WM_DESTROY before its children, so when the wrapped window's own WM_DESTROY
      // reaches UnskinWndScroll, this flag is already set.
      destroying_ = true;
      KillTimer(window_, kFollowTimer);
      return DefWindowProcW(window_, message, wParam, lParam);
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void SkScrollWnd::ForwardScroll(UINT message, WPARAM wParam, HWND bar) {
  if (wrapped_ == nullptr || (bar != horizontal_.Handle() && bar != vertical_.Handle())) return;
  busy_ = true;
  // lParam is 0, as for a window's own scroll bar; busy_ keeps the hook from updating the bars
  // before the read-back below.
  SendMessageW(wrapped_, message, wParam, 0);
  busy_ = false;
  // During a drag the bar shows the drag; the window's state is read back
  // once the thumb is let go.
  if (LOWORD(wParam) == SB_THUMBTRACK || wrapped_ == nullptr) return;
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (GetScrollInfo(wrapped_, message == WM_VSCROLL ? SB_VERT : SB_HORZ, &info)) {
    SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  }
}

// Updates the bar only when the states differ, so the timer does not redraw an unchanged bar.
// False means the window gave no scroll information; otherwise info holds it for the caller.
bool SkScrollWnd::FollowWindow(SkScrollBar& bar, SCROLLINFO& info) {
  info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(wrapped_, &bar == &vertical_ ? SB_VERT : SB_HORZ, &info)) return false;
  if (!SameState(info, bar.Values())) {
    SendMessageW(bar.Handle(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  }
  return true;
}

// Runs inside the window's WM_NCCALCSIZE and changes client in place. With a system bar of 17 and
// a thickness of 12, a window 200 wide arrives with its right edge at 183; it becomes 188, and the
// skinned bar takes 188 to 200.
void SkScrollWnd::LayOutBars(RECT& client) {
  const LONG_PTR style = GetWindowLongPtrW(wrapped_, GWL_STYLE);
  const bool leftSide = (GetWindowLongPtrW(wrapped_, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
  const bool vertical = (style & WS_VSCROLL) != 0;
  const bool horizontal = (style & WS_HSCROLL) != 0;
  const std::int32_t system = GetSystemMetrics(SM_CXVSCROLL);
  const std::int32_t t = thickness_;
  // The window's client area takes all but the skinned bar's thickness; its
  // own bar is squeezed into what the clip window cuts off.
  if (vertical) {
    if (leftSide)
      client.left += t - system;
    else
      client.right += system - t;
  }
  if (horizontal) client.bottom += system - t;
  RECT verticalRect;
  RECT horizontalRect;
  if (leftSide) {
    verticalRect = {client.left - t, 0, client.left, client.bottom};
    horizontalRect = {client.left, client.bottom, client.right, client.bottom + t};
  } else {
    verticalRect = {client.right, 0, client.right + t, client.bottom};
    horizontalRect = {0, client.bottom, client.right, client.bottom + t};
  }
  // 0 means no corner, 1 the lower left one and 2 the lower right one; PaintSizeBox picks the cell
  // by it.
  sizeBox_ = vertical && horizontal ? (leftSide ? 1 : 2) : 0;
  const auto place = [](const SkScrollBar& bar, const RECT& rect, bool shown) {
    MoveWindow(bar.Handle(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    ShowWindow(bar.Handle(), shown ? SW_SHOWNA : SW_HIDE);
  };
  place(vertical_, verticalRect, vertical);
  place(horizontal_, horizontalRect, horizontal);
  // Posted, not sent: LayOutClip moves the very window whose size is being worked out here, so it
  // has to wait until that is done.
  PostMessageW(window_, kLayOutClipMessage, static_cast<WPARAM>(style & WS_VSCROLL),
               leftSide ? WS_EX_LEFTSCROLLBAR : 0);
}

// The window keeps the frame's full size and the clip is smaller, so the window's own bars fall
// outside it. With a frame 200 wide, a thickness of 12 and a left bar, the clip spans 12 to 200
// and the window sits at -12 in it.
LRESULT SkScrollWnd::LayOutClip(bool verticalBar, bool leftSide) {
  if (wrapped_ == nullptr) return 0;
  busy_ = true;
  RECT clip = {};
  GetClientRect(window_, &clip);
  std::int32_t offset = 0;
  if (HasStyle(horizontal_.Handle(), WS_VISIBLE)) clip.bottom -= thickness_;
  if (verticalBar && leftSide) {
    clip.left += thickness_;
    offset = -thickness_;
  } else if (verticalBar) {
    clip.right -= thickness_;
  }
  MoveWindow(clip_, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, TRUE);
  SetWindowPos(wrapped_, nullptr, offset, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  busy_ = false;
  return 0;
}

void SkScrollWnd::PaintSizeBox() {
  PAINTSTRUCT paint = {};
  HDC dc = BeginPaint(window_, &paint);
  if (sizeBox_ != 0) {
    SkinCells cells(skin_, thickness_);
    RECT client = {};
    GetClientRect(window_, &client);
    const std::int32_t s = thickness_;
    if (sizeBox_ == 2)
      cells.Copy(dc, {client.right - s, client.bottom - s, client.right, client.bottom}, 8, 0);
    else
      cells.Copy(dc, {client.left, client.bottom - s, client.left + s, client.bottom}, 8, 1);
  }
  EndPaint(window_, &paint);
}

LRESULT CALLBACK SkScrollWnd::HookWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SkScrollWnd* frame = FrameOf(window);
  if (frame == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // Kept in a local, because the frame may be freed before the call that uses it.
  const WNDPROC oldProc = frame->oldProc_;
  if (message == WM_DESTROY) {
    // The hook comes off first, so the messages after WM_DESTROY go straight to the window's own
    // procedure.
    UnskinWndScroll(window);
    return CallWindowProcW(oldProc, window, message, wParam, lParam);
  }
  const LRESULT result = CallWindowProcW(oldProc, window, message, wParam, lParam);
  // The window's own handling may have ended the wrapping.
  frame = FrameOf(window);
  if (frame == nullptr || frame->busy_) return result;
  if (message == WM_ERASEBKGND) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const std::pair<LONG_PTR, SkScrollBar*> bars[] = {{WS_VSCROLL, &frame->vertical_},
                                                      {WS_HSCROLL, &frame->horizontal_}};
    for (const auto& [shownBit, bar] : bars) {
      SCROLLINFO info;
      if ((style & shownBit) && frame->FollowWindow(*bar, info)) {
        // A range of 0 to 9 with a page of 10 disables the bar, as 9 >= 10 fails; a page of 9
        // enables it.
        EnableWindow(bar->Handle(), static_cast<UINT>(info.nMax) >= info.nPage);
      }
    }
  } else if (message == WM_NCCALCSIZE && wParam == TRUE) {
    // Only with wParam TRUE does lParam point to NCCALCSIZE_PARAMS; rgrc[0] now holds the client
    // rectangle from the window's own handling.
    frame->LayOutBars(reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
  }
  return result;
}

// Takes over the skin and the frame from the start, so after false the caller must not use or free
// either.
bool SkinWndScroll(HBITMAP skin, SkScrollWnd* frame, HWND window) {
  if (frame == nullptr) {
    if (skin != nullptr) DeleteObject(skin);
    return false;
  }
  frame->skin_ = skin;
  const std::int32_t cell = SkinCellSize(skin);
  if (cell > 0) frame->thickness_ = cell;

  HWND parent = GetParent(window);
  // A second wrapping would overwrite the first frame's pointer and saved procedure, so a wrapped
  // window is refused.
  if (window == nullptr || parent == nullptr || FrameOf(window) != nullptr) {
    delete frame;
    return false;
  }
  RECT place = {};
  GetWindowRect(window, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  std::int32_t width = place.right - place.left;
  std::int32_t height = place.bottom - place.top;
  const std::int32_t id = GetDlgCtrlID(window);
  const LONG_PTR formerStyle = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR formerExStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  LONG_PTR style = formerStyle;
  LONG_PTR exStyle = formerExStyle;
  // A failed wrapping leaves the window as it was: its border and edge back.
  auto restoreStyles = [&] {
    if (style == formerStyle && exStyle == formerExStyle) return;
    SetWindowLongPtrW(window, GWL_STYLE, formerStyle);
    SetWindowLongPtrW(window, GWL_EXSTYLE, formerExStyle);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  };

  DWORD frameStyle = WS_CHILD | ((style & WS_VISIBLE) ? WS_VISIBLE : 0);
  // The border moves to the frame, so it encloses the skinned bars too. The window has to fit
  // inside it: 200 wide with a border of 1 leaves 198.
  if (style & WS_BORDER) {
    style &= ~static_cast<LONG_PTR>(WS_BORDER);
    SetWindowLongPtrW(window, GWL_STYLE, style);
    frameStyle |= WS_BORDER;
    width -= 2 * GetSystemMetrics(SM_CXBORDER);
    height -= 2 * GetSystemMetrics(SM_CXBORDER);
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    exStyle &= ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle);
    height -= 2 * GetSystemMetrics(SM_CXEDGE);
  }

  if (!frame->Create(parent, frameStyle, place, id)) {
    restoreStyles();
    delete frame;
    return false;
  }
  frame->clip_ = CreateScrollClipWindow(frame->window_, SkScrollWnd::kClipWindowId);
  const RECT none = {};
  if (frame->clip_ == nullptr ||
      !frame->horizontal_.Create(WS_CHILD, none, frame->window_, SkScrollWnd::kHorizontalBarId) ||
      !frame->vertical_.Create(WS_CHILD | SBS_VERT, none, frame->window_, SkScrollWnd::kVerticalBarId)) {
    DestroyWindow(frame->window_);  // frees the frame
    restoreStyles();
    return false;
  }
  frame->horizontal_.SetSkin(skin);
  frame->vertical_.SetSkin(skin);

  // The window changes parent before it is hooked, so this move does not reach the layout code.
  SetParent(window, frame->clip_);
  frame->wrapped_ = window;
  // The frame pointer goes in before the hook: HookWndProc finds the frame through it and would
  // fall back to DefWindowProcW without it.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  frame->oldProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkScrollWnd::HookWndProc)));

  // Starts the first layout through WM_NCCALCSIZE. The clip window gets its size only when the
  // posted message is handled, so the thread's message loop must run.
  MoveWithFrameChange(window, 0, 0, width, height);
  SetTimer(frame->window_, SkScrollWnd::kFollowTimer, SkScrollWnd::kFollowMs, nullptr);
  return true;
}

bool UnskinWndScroll(HWND window) {
  SkScrollWnd* frame = FrameOf(window);
  if (frame == nullptr) return true;
  // The procedure goes back before the slot is cleared, the reverse of the wrapping, so no message
  // meets the hook without a frame.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame->oldProc_));
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  frame->wrapped_ = nullptr;
  // When the frame itself is going (its parent is being destroyed), the
  // window goes with it; the frame frees itself at its last message.
  if (frame->destroying_) return true;
  HWND frameWindow = frame->window_;
  HWND parent = GetParent(frameWindow);
  RECT place = {};
  // The frame may have been moved since, so the window takes the frame's present place, not its
  // former one.
  GetWindowRect(frameWindow, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  // Has to come before DestroyWindow, which destroys child windows along with the frame.
  SetParent(window, parent);
  MoveWindow(window, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
  DestroyWindow(frameWindow);
  return true;
}
