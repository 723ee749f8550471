// The frame's owned windows while it is minimised. The main window, a dialog
// it has open and a box above that are owned windows of the frame (through
// one another); when the frame goes to the taskbar they must go with it, and
// when it comes back, however it is restored (the system menu's restore, a
// plain ShowWindow by the system or another program), they must come back
// above it, each above the window that owns it. Not every system does either
// for owned windows, and none does it for windows owned through others, so
// the frame does it on its own state changes. UI thread only.
#pragma once

#include <windows.h>

#include <vector>

class MinimisedFamily {
 public:
  // The frame has been minimised: its visible owned windows leave the screen.
  void Hide(HWND frame);
  // The frame is back: the windows hidden by Hide come back, and every shown
  // window of the family is put above the frame, owners beneath the windows
  // they own; the front-most enabled dialog becomes the active window, so the
  // keyboard goes on where the player left it. Nothing when Hide did not run.
  void ShowAbove(HWND frame);

 private:
  bool minimised_ = false;
  std::vector<HWND> hidden_;
};
