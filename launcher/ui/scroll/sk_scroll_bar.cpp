/*
 * Runs the bar as a small state machine over its window messages. A button press becomes either a
 * thumb drag or a held part with a timer, and both end in EndPress, whether the button goes up or
 * the capture is lost. Steps are sent to the parent, which is expected to write the new position
 * back with SBM_SETSCROLLINFO; the bar does not move its own position. Pixels come from a layout
 * computed afresh from values_, cell_ and length_, so drawing and hit testing follow the latest
 * state.
 */
#include "sk_scroll_bar.h"

#include <windowsx.h>

#include <algorithm>

#include "classlib/resource_module.h"
#include "control_window_class.h"

namespace {

constexpr wchar_t kClassName[] = L"BrevanixSkScrollBar";

bool IsArrow(std::int32_t part) { return part == scroll_part::kLineUp || part == scroll_part::kLineDown; }

}  // namespace

// DestroyWindow delivers WM_NCDESTROY before it returns, which clears window_; a window that went
// with its parent has already cleared it.
SkScrollBar::~SkScrollBar() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool SkScrollBar::Create(DWORD style, const RECT& rect, HWND parent, std::int32_t id) {
  // Double clicks arrive as WM_LBUTTONDBLCLK, which the bar ignores, as the
  // system's scroll bar class does. The bar object lives in the window's
  // extra bytes.
  if (window_ != nullptr || !RegisterControlClass(kClassName, &SkScrollBar::Procedure, CS_DBLCLKS, sizeof(LONG_PTR))) {
    return false;
  }
  // window_ is set during this call, at WM_NCCREATE, so the messages sent while the window is
  // being created already find the bar.
  HWND created = CreateWindowExW(0, kClassName, L"", style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                                 rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 classlib::CodeModule(), this);
  return created != nullptr;
}

LRESULT CALLBACK SkScrollBar::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* bar = static_cast<SkScrollBar*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    bar->window_ = window;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(bar));
  }
  auto* bar = reinterpret_cast<SkScrollBar*>(GetWindowLongPtrW(window, 0));
  // Messages that come before WM_NCCREATE or after WM_NCDESTROY have no bar and get the default
  // handling.
  if (bar == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, 0, 0);
    bar->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return bar->WindowProc(message, wParam, lParam);
}

bool SkScrollBar::IsVertical() const {
  return window_ != nullptr && (GetWindowLongPtrW(window_, GWL_STYLE) & SBS_VERT) != 0;
}

void SkScrollBar::SetSkin(HBITMAP skin) {
  skin_ = skin;
  // The cell size is kept even without a window; with one, a change of size arrives as WM_SIZE and
  // updates length_.
  cell_ = SkinCellSize(skin);
  if (window_ == nullptr) return;
  RECT rect = {};
  GetWindowRect(window_, &rect);
  const std::int32_t width = IsVertical() ? cell_ : rect.right - rect.left;
  const std::int32_t height = IsVertical() ? rect.bottom - rect.top : cell_;
  SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BarLayout SkScrollBar::Layout(ThumbRule rule) const { return LayOutBar(length_, cell_, values_, rule); }

RECT SkScrollBar::SpanRect(const BarSpan& span) const {
  if (IsVertical()) return {0, span.begin, cell_, span.end};
  return {span.begin, 0, span.end, cell_};
}

// Uses the input rule, so a bar with nothing to scroll can still report its thumb here while
// GetPartRect gives that thumb an empty rectangle.
std::int32_t SkScrollBar::HitTest(std::int32_t x, std::int32_t y) const {
  return Layout(ThumbRule::kForInput).HitTest(IsVertical() ? y : x);
}

RECT SkScrollBar::GetPartRect(std::int32_t part) const {
  return SpanRect(Layout(ThumbRule::kForDrawing).PartSpan(part));
}

// Sent, not posted: when it returns, the parent has handled the step and may have changed values_.
void SkScrollBar::Notify(WPARAM wParam) {
  SendMessageW(GetParent(window_), IsVertical() ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(window_));
}

std::int32_t SkScrollBar::Column(std::int32_t part) const {
  const std::int32_t first = IsVertical() ? 0 : 4;
  switch (part) {
    case scroll_part::kLineUp: return first;
    case scroll_part::kLineDown: return first + 1;
    case scroll_part::kThumb: return first + 2;
    default: return first + 3;
  }
}

void SkScrollBar::TileTrack(HDC dc, const SkinCells& cells, const RECT& rect) const {
  if (!IsRectEmpty(&rect)) cells.Tile(dc, rect, Column(scroll_part::kPageUp), 0);
}

void SkScrollBar::DrawPart(HDC dc, const SkinCells& cells, std::int32_t part, Look look) const {
  const RECT rect = GetPartRect(part);
  if (IsArrow(part)) {
    cells.Copy(dc, rect, Column(part), look);
  } else if (part == scroll_part::kThumb) {
    cells.Thumb(dc, rect, Column(part), look, IsVertical());
  } else if (part == scroll_part::kPageUp || part == scroll_part::kPageDown) {
    TileTrack(dc, cells, rect);
  }
}

void SkScrollBar::DrawPartNow(std::int32_t part, Look look) {
  if (skin_ == nullptr || part == scroll_part::kNone) return;
  SkinCells cells(skin_, cell_);
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  DrawPart(dc, cells, part, look);
  ReleaseDC(window_, dc);
}

void SkScrollBar::DrawTrackAndThumb(HDC dc, const SkinCells& cells) const {
  DrawPart(dc, cells, scroll_part::kPageUp, kNormal);
  DrawPart(dc, cells, scroll_part::kThumb, kNormal);
  DrawPart(dc, cells, scroll_part::kPageDown, kNormal);
}

// Takes over only the fields named in the mask and stores them unclamped; LayOutBar keeps the
// thumb within the track. During a drag a new position is stored, but the drawn thumb stays at
// trackPosition.
LRESULT SkScrollBar::OnSetScrollInfo(bool redraw, const SCROLLINFO* info) {
  if (info == nullptr) return 0;
  if (info->fMask & SIF_PAGE) values_.page = info->nPage;
  if (info->fMask & SIF_POS) values_.position = info->nPos;
  if (info->fMask & SIF_RANGE) {
    values_.minimum = info->nMin;
    values_.maximum = info->nMax;
  }
  // The arrows do not depend on the values, so only the track and thumb are drawn again.
  if (redraw && skin_ != nullptr) {
    SkinCells cells(skin_, cell_);
    if (HDC dc = GetDC(window_)) {
      DrawTrackAndThumb(dc, cells);
      ReleaseDC(window_, dc);
    }
  }
  return 1;
}

LRESULT SkScrollBar::OnGetScrollInfo(SCROLLINFO* info) const {
  if (info == nullptr) return 0;
  if (info->fMask & SIF_PAGE) info->nPage = values_.page;
  if (info->fMask & SIF_POS) info->nPos = values_.position;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = values_.trackPosition;
  if (info->fMask & SIF_RANGE) {
    info->nMin = values_.minimum;
    info->nMax = values_.maximum;
  }
  return 1;
}

void SkScrollBar::OnPaint() {
  PAINTSTRUCT paint = {};
  HDC dc = BeginPaint(window_, &paint);
  if (skin_ != nullptr) {
    SkinCells cells(skin_, cell_);
    DrawPart(dc, cells, scroll_part::kLineUp, kNormal);
    DrawPart(dc, cells, scroll_part::kLineDown, kNormal);
    DrawTrackAndThumb(dc, cells);
  }
  EndPaint(window_, &paint);
}

void SkScrollBar::OnLeftButtonDown(POINT point) {
  // The capture brings the button-up and the moves here even when the mouse has left the bar.
  SetCapture(window_);
  const std::int32_t part = HitTest(point.x, point.y);
  if (part == scroll_part::kThumb) {
    dragStart_ = point;
    dragStartPosition_ = values_.position;
    values_.trackPosition = values_.position;
    dragging_ = true;
    return;
  }
  if (part == scroll_part::kNone) return;
  pressedPart_ = part;
  // The part numbers equal the scroll codes, so the part is sent as it is. The first step goes out
  // at once and the timers bring the rest.
  Notify(static_cast<WPARAM>(part));
  SetTimer(window_, kFirstDelayTimer, kFirstDelayMs, nullptr);
  outside_ = false;
  if (IsArrow(part)) DrawPartNow(part, kPressed);
}

void SkScrollBar::OnMouseMove(POINT point, bool fromMouseLeave) {
  if (!fromMouseLeave && !leaveTracking_) {
    // TrackMouseEvent reports one leave per request, so it is asked again only after WM_MOUSELEAVE
    // has cleared the flag.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window_, 0};
    leaveTracking_ = TrackMouseEvent(&track) != FALSE;
  }
  if (dragging_) {
    // The drag follows the captured mouse; leaving the bar sideways must not
    // throw the thumb to the point (-1, -1).
    if (fromMouseLeave) return;
    // The distance is measured from the start of the drag, not from the last move, so rounding
    // does not add up.
    const std::int32_t delta = IsVertical() ? point.y - dragStart_.y : point.x - dragStart_.x;
    const std::int32_t position = DragPosition(length_, cell_, values_, dragStartPosition_, delta);
    if (position == values_.trackPosition) return;
    const BarSpan before = Layout(ThumbRule::kForDrawing).PartSpan(scroll_part::kThumb);
    values_.trackPosition = position;
    const BarSpan after = Layout(ThumbRule::kForDrawing).PartSpan(scroll_part::kThumb);
    if (skin_ != nullptr) {
      SkinCells cells(skin_, cell_);
      if (HDC dc = GetDC(window_)) {
        // Only the strip the thumb left needs the track again.
        BarSpan left = before;
        // A thumb going from [50, 70) to [60, 80) leaves [50, 60); one going to [45, 65) leaves
        // [65, 70).
        if (after.begin > before.begin) left.end = std::min(before.end, after.begin);
        else left.begin = std::max(before.begin, after.end);
        if (left.begin < left.end) TileTrack(dc, cells, SpanRect(left));
        DrawPart(dc, cells, scroll_part::kThumb, kPressed);
        ReleaseDC(window_, dc);
      }
    }
    // The high word holds 16 bits, so position 70000 goes out as 4464; SBM_GETSCROLLINFO answers
    // the full trackPosition.
    Notify(MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(values_.trackPosition)));
    return;
  }
  if (pressedPart_ == scroll_part::kNone) {
    const std::int32_t part = HitTest(point.x, point.y);
    if (part == hotPart_) return;
    if (hotPart_ == scroll_part::kThumb || IsArrow(hotPart_)) DrawPartNow(hotPart_, kNormal);
    if (part == scroll_part::kThumb || IsArrow(part)) DrawPartNow(part, kHot);
    hotPart_ = part;
    return;
  }
  const RECT pressed = GetPartRect(pressedPart_);
  // A held part pauses while the mouse is off it: the timer keeps running, but RepeatStep sends
  // nothing.
  outside_ = !PtInRect(&pressed, point);
  if (IsArrow(pressedPart_)) DrawPartNow(pressedPart_, outside_ ? kNormal : kPressed);
}

void SkScrollBar::EndPress(POINT point) {
  if (dragging_) {
    // Cleared before the parent is told, so losing the capture during that call does not end the
    // drag twice.
    dragging_ = false;
    // trackPosition stays set through the call, so the parent can still read where the drag ended.
    Notify(MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(values_.trackPosition)));
    // The parent may have settled on another position; the thumb at the drag's end is covered with
    // track before it is drawn at the real one.
    if (values_.trackPosition != values_.position && skin_ != nullptr) {
      SkinCells cells(skin_, cell_);
      if (HDC dc = GetDC(window_)) {
        TileTrack(dc, cells, GetPartRect(scroll_part::kThumb));
        ReleaseDC(window_, dc);
      }
    }
    values_.trackPosition = -1;
    const RECT thumb = GetPartRect(scroll_part::kThumb);
    DrawPartNow(scroll_part::kThumb, PtInRect(&thumb, point) ? kHot : kNormal);
    return;
  }
  if (pressedPart_ == scroll_part::kNone) return;
  // At most one of the two timers is running, and repeating_ tells which.
  if (repeating_) {
    KillTimer(window_, kRepeatTimer);
    repeating_ = false;
  } else {
    KillTimer(window_, kFirstDelayTimer);
  }
  if (IsArrow(pressedPart_)) DrawPartNow(pressedPart_, kNormal);
  pressedPart_ = scroll_part::kNone;
}

void SkScrollBar::OnLeftButtonUp(POINT point) {
  // The press ends before the capture goes, so WM_CAPTURECHANGED finds
  // nothing left to end.
  EndPress(point);
  if (GetCapture() == window_) ReleaseCapture();
}

void SkScrollBar::RepeatStep() {
  if (outside_) return;
  switch (pressedPart_) {
    case scroll_part::kLineUp:
      // At the minimum the repeat stops for good; repeating_ stays set, and killing the timer
      // again in EndPress does no harm.
      if (values_.position == values_.minimum) KillTimer(window_, kRepeatTimer);
      else Notify(SB_LINEUP);
      break;
    case scroll_part::kLineDown:
      if (values_.position == values_.maximum) KillTimer(window_, kRepeatTimer);
      else Notify(SB_LINEDOWN);
      break;
    case scroll_part::kPageUp:
    case scroll_part::kPageDown: {
      POINT cursor = {};
      GetCursorPos(&cursor);
      ScreenToClient(window_, &cursor);
      const RECT thumb = GetPartRect(scroll_part::kThumb);
      // Paging stops once the thumb has reached the mouse, so holding the button does not page on
      // past that point.
      if (PtInRect(&thumb, cursor)) KillTimer(window_, kRepeatTimer);
      else Notify(static_cast<WPARAM>(pressedPart_));
      break;
    }
    default:
      break;
  }
}

void SkScrollBar::OnTimer(UINT_PTR id) {
  if (id == kFirstDelayTimer) {
    repeating_ = true;
    KillTimer(window_, kFirstDelayTimer);
    // The repeat timer starts before RepeatStep, which may stop it again at once.
    SetTimer(window_, kRepeatTimer, kRepeatMs, nullptr);
  } else if (id != kRepeatTimer) {
    return;
  }
  RepeatStep();
}

LRESULT SkScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The signed macros matter under capture, where the mouse can be left of or above the bar. Other
  // messages ignore the point.
  const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case SBM_SETSCROLLINFO:
      return OnSetScrollInfo(wParam != 0, reinterpret_cast<const SCROLLINFO*>(lParam));
    case SBM_GETSCROLLINFO:
      return OnGetScrollInfo(reinterpret_cast<SCROLLINFO*>(lParam));
    case WM_LBUTTONDBLCLK:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SIZE:
      DefWindowProcW(window_, message, wParam, lParam);
      length_ = IsVertical() ? HIWORD(lParam) : LOWORD(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(point);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(point, false);
      return 0;
    case WM_MOUSELEAVE:
      leaveTracking_ = false;
      OnMouseMove({-1, -1}, true);
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp(point);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a menu, a dialog, an alt-tab): the
      // press or drag ends as if the button went up off the bar.
      if (reinterpret_cast<HWND>(lParam) != window_) EndPress({-1, -1});
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}
