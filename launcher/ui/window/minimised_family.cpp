#include "minimised_family.h"

#include <algorithm>

#include "classlib/window_family.h"

namespace {

// How many owners lie between the window and the family's root.
int OwnerDepth(HWND window, HWND root) {
  int depth = 0;
  for (HWND owner = window; owner != nullptr && owner != root; owner = GetWindow(owner, GW_OWNER)) ++depth;
  return depth;
}

}  // namespace

void MinimisedFamily::Hide(HWND frame) {
  minimised_ = true;
  for (HWND window : classlib::FamilyWindows(frame)) {
    if (window == frame || !IsWindowVisible(window)) continue;
    ShowWindow(window, SW_HIDE);
    hidden_.push_back(window);
  }
}

void MinimisedFamily::ShowAbove(HWND frame) {
  if (!minimised_) return;
  minimised_ = false;
  // What the system hid with the frame comes back too.
  ShowOwnedPopups(frame, TRUE);
  // Owners first: a window shown while nothing of the family lies in front
  // of it is also raised on the X screen under Wine, so the main window
  // comes back above the frame's picture before its dialog, which may be
  // topmost, comes back above it.
  std::stable_sort(hidden_.begin(), hidden_.end(),
                   [frame](HWND a, HWND b) { return OwnerDepth(a, frame) < OwnerDepth(b, frame); });
  for (HWND window : hidden_) {
    if (IsWindow(window)) ShowWindow(window, SW_SHOWNA);
  }
  hidden_.clear();
  // From the back of the screen forwards, owners first: each window put on
  // top in this order ends above the frame and above its own owner, and
  // windows of one owner keep their order.
  std::vector<HWND> family = classlib::FamilyWindows(frame);
  std::reverse(family.begin(), family.end());
  family.erase(std::remove_if(family.begin(), family.end(),
                              [frame](HWND window) { return window == frame || !IsWindowVisible(window); }),
               family.end());
  std::stable_sort(family.begin(), family.end(),
                   [frame](HWND a, HWND b) { return OwnerDepth(a, frame) < OwnerDepth(b, frame); });
  for (HWND window : family) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  HWND front = classlib::FrontDialogOfFamily(frame);
  if (front != nullptr && front != frame) SetActiveWindow(front);
}
