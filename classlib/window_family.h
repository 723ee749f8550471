// A window's family: the window at the top of its owner chain and every
// top-level window that it owns, directly or through other owned windows.
// The application's windows on one thread form one family (a frame, the main
// window it owns, the dialogs those own), and a modal dialog must keep the
// player off all of them, not only off its direct owner.
#pragma once

#include <windows.h>

#include <vector>

namespace classlib {

// True for a window of the system's dialog class.
bool IsDialogWindow(HWND window);

// The window at the top of `window`'s owner chain (the window itself when it
// has no owner). Child windows count as their top-level window.
HWND FamilyRoot(HWND window);

// True when `window` is `root` or owned by it, directly or through others.
bool InFamily(HWND window, HWND root);

// The top-level windows of `root`'s thread that are in its family, from the
// front of the screen backwards.
std::vector<HWND> FamilyWindows(HWND root);

// The window a dialog raised in `root`'s family comes above: the front-most
// visible and enabled dialog of the family on `root`'s thread, which is the
// innermost one the player works in (owned windows always lie above their
// owners); `root` itself when no other dialog of the family is in use.
HWND FrontDialogOfFamily(HWND root);

// True when `upper` lies in front of `lower` in the order of the screen's
// windows.
bool InFrontOf(HWND upper, HWND lower);

// Puts each shown window that `owner` owns directly and that lies behind it
// in front again (at the top, as after a raise of the owner, without
// activating any): owned windows lie above their owners, as the system's
// own raising keeps them. (A place relative to a sibling was not always
// taken by the X screen under Wine.)
void KeepOwnedWindowsAbove(HWND owner);

// Keeps `window` (the dialog the player works in) in front of the rest of
// its family: topmost while its application is in front; when the
// application goes to the back, no longer topmost and just behind the window
// now in front, so it never covers another program. (Under Wine, an
// exposure of a window's X window moves that window in front of the window
// that covers the exposed part, some time later and without a message to
// the application: a window of the family that the X server exposed where
// the dialog lies, when it was shown or raised, would come over the dialog.
// Wine moves no window in front of a topmost one that way.)
void HoldInFrontWhileActive(HWND window, bool applicationActive);

// Disables every enabled window of a family for as long as a modal dialog
// runs, and enables exactly those again afterwards: windows that were
// disabled already (by a modal dialog beneath) stay disabled.
class DisabledFamily {
 public:
  DisabledFamily() = default;
  DisabledFamily(const DisabledFamily&) = delete;
  DisabledFamily& operator=(const DisabledFamily&) = delete;
  ~DisabledFamily() { Restore(); }

  // Disables the family of `owner`; nothing for no owner.
  void Disable(HWND owner);
  void Restore();

 private:
  std::vector<HWND> disabled_;
};

}  // namespace classlib
