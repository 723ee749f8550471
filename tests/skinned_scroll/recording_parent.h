#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// One WM_VSCROLL / WM_HSCROLL as the parent received it.
struct ScrollNotice {
  UINT message = 0;
  std::int32_t code = 0;
  std::int32_t position = 0;
  HWND from = nullptr;
  DWORD tick = 0;
};

// Any other child notification (WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM, ...).
struct ChildNotice {
  UINT message = 0;
  UINT notifyCode = 0;  // WM_NOTIFY's code
  HWND from = nullptr;  // WM_NOTIFY's hwndFrom, or lParam as a window
};

// A plain top-level window (topmost, visible) that records its children's
// notifications, as a dialog would receive them. `onScroll` runs for each
// scroll notification after it is recorded, to play a parent that moves its
// content.
class RecordingParent {
 public:
  RecordingParent(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  ~RecordingParent();
  RecordingParent(const RecordingParent&) = delete;
  RecordingParent& operator=(const RecordingParent&) = delete;

  HWND Handle() const { return window_; }
  // Destroys the window now (the object stays for its records).
  void Destroy();
  std::int32_t Count(UINT message, UINT notifyCode = 0) const;

  std::vector<ScrollNotice> scrolls;
  std::vector<ChildNotice> notices;
  std::function<void(const ScrollNotice&)> onScroll;
  // Answers: WM_CTLCOLOR* get this brush, WM_DRAWITEM gets TRUE, other
  // WM_NOTIFY codes get notifyResult; TVN_GETDISPINFOW gets the text "row N"
  // for item data N.
  HBRUSH ctlColorBrush = nullptr;
  LRESULT notifyResult = 0;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
};
