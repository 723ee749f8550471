// The skinned scroll frame: SkinWndScroll puts an existing child window (the
// server tree) into a frame window that shows two SkScrollBar controls where
// the window's own scroll bars would be.
//
//   former parent -> frame "SkinScrollBarFrame" (the window's old place, size
//   and control id) -> clip window "LIMIT" (id 20000), horizontal bar (id
//   10000), vertical bar (id 10001) -> the wrapped window (in "LIMIT")
//
// The wrapped window is enlarged inside "LIMIT" so that its own scroll bars
// are cut off. A procedure hooked into it keeps the skinned bars in step with
// its scroll state, and the frame sends the bars' scroll requests on to it.
// The wrapped window's notifications pass through "LIMIT" and the frame to
// the former parent unchanged.
//
// Ownership: the caller allocates the frame with new and hands it, with the
// skin bitmap, to SkinWndScroll; from then on the frame owns the skin and
// frees itself when its window goes (with the wrapped window or with the
// whole parent). The wrapped window's user-data slot (GWLP_USERDATA) holds
// the frame while it is wrapped. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sk_scroll_bar.h"

class SkScrollWnd {
 public:
  SkScrollWnd() = default;
  SkScrollWnd(const SkScrollWnd&) = delete;
  SkScrollWnd& operator=(const SkScrollWnd&) = delete;

  HWND Handle() const { return window_; }
  HWND ClipWindow() const { return clip_; }
  HWND Wrapped() const { return wrapped_; }
  std::int32_t Thickness() const { return thickness_; }
  // 0 none, 1 at the bottom left, 2 at the bottom right.
  std::int32_t SizeBox() const { return sizeBox_; }
  const SkScrollBar& HorizontalBar() const { return horizontal_; }
  const SkScrollBar& VerticalBar() const { return vertical_; }

  // The wrapped window's procedure while it is wrapped.
  static LRESULT CALLBACK HookWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  static constexpr std::int32_t kHorizontalBarId = 10000;
  static constexpr std::int32_t kVerticalBarId = 10001;
  static constexpr std::int32_t kClipWindowId = 20000;
  static constexpr UINT_PTR kFollowTimer = 100;
  static constexpr UINT kFollowMs = 500;
  // Posted to the frame after each layout of the bars: lays out "LIMIT".
  static constexpr UINT kLayOutClipMessage = 0x464;

 private:
  friend bool SkinWndScroll(HBITMAP skin, SkScrollWnd* frame, HWND window);
  friend bool UnskinWndScroll(HWND window);

  ~SkScrollWnd();

  static LRESULT CALLBACK FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  bool Create(HWND parent, DWORD style, const RECT& rect, std::int32_t id);
  void LayOutBars(RECT& client);
  LRESULT LayOutClip(bool verticalBar, bool leftSide);
  void ForwardScroll(UINT message, WPARAM wParam, HWND bar);
  // Reads the wrapped window's scroll state for the bar's direction into
  // `info` and sets it into the bar when it differs; false when unreadable.
  bool FollowWindow(SkScrollBar& bar, SCROLLINFO& info);
  void PaintSizeBox();
  SkScrollBar& BarFor(std::int32_t systemBar) { return systemBar == SB_VERT ? vertical_ : horizontal_; }

  HWND window_ = nullptr;
  HWND wrapped_ = nullptr;
  std::int32_t thickness_ = 16;
  SkScrollBar horizontal_;
  SkScrollBar vertical_;
  HWND clip_ = nullptr;
  HBITMAP skin_ = nullptr;
  bool busy_ = false;
  std::int32_t sizeBox_ = 0;
  WNDPROC oldProc_ = nullptr;
  // Set once the frame's window is being destroyed: the undo must then
  // neither move the wrapped window out nor destroy the frame a second time.
  bool destroying_ = false;
};

// Wraps `window` (a child window) in `frame`, which takes the skin. Returns
// false, with frame and skin freed, when the frame's windows cannot be made.
bool SkinWndScroll(HBITMAP skin, SkScrollWnd* frame, HWND window);

// Undoes the wrapping: the window gets its procedure and its former parent
// back at the frame's place, and the frame goes. Runs by itself when the
// wrapped window is destroyed. Does nothing for a window that is not wrapped.
bool UnskinWndScroll(HWND window);
