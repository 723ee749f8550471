#include "classlib/window_family.h"

namespace classlib {

namespace {

// Owner chains are short; the bound only guards against a chain that a
// broken owner change made circular.
constexpr int kLongestOwnerChain = 64;

// The system's dialog class, by its atom.
constexpr ULONG_PTR kDialogClassAtom = 32770;

struct FamilySearch {
  HWND root;
  std::vector<HWND> members;
};

struct OwnedSearch {
  HWND owner;
  std::vector<HWND> owned;
};

BOOL CALLBACK CollectShownOwned(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<OwnedSearch*>(param);
  if (GetWindow(window, GW_OWNER) == search->owner && IsWindowVisible(window)) search->owned.push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectFamilyMember(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<FamilySearch*>(param);
  if (InFamily(window, search->root)) search->members.push_back(window);
  return TRUE;
}

}  // namespace

bool IsDialogWindow(HWND window) { return GetClassLongPtrW(window, GCW_ATOM) == kDialogClassAtom; }

HWND FamilyRoot(HWND window) {
  HWND root = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
  for (int step = 0; root != nullptr && step < kLongestOwnerChain; ++step) {
    HWND owner = GetWindow(root, GW_OWNER);
    if (owner == nullptr) break;
    root = owner;
  }
  return root;
}

bool InFamily(HWND window, HWND root) {
  for (int step = 0; window != nullptr && step < kLongestOwnerChain; ++step) {
    if (window == root) return true;
    window = GetWindow(window, GW_OWNER);
  }
  return false;
}

std::vector<HWND> FamilyWindows(HWND root) {
  FamilySearch search = {root, {}};
  if (root != nullptr) {
    EnumThreadWindows(GetWindowThreadProcessId(root, nullptr), &CollectFamilyMember, reinterpret_cast<LPARAM>(&search));
  }
  return search.members;
}

HWND FrontDialogOfFamily(HWND root) {
  const DWORD thread = GetWindowThreadProcessId(root, nullptr);
  // Top-level windows from the front of the screen backwards.
  for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) continue;
    if (GetWindowThreadProcessId(window, nullptr) != thread) continue;
    if (window == root || (IsDialogWindow(window) && InFamily(window, root))) return window;
  }
  return root;
}

bool InFrontOf(HWND upper, HWND lower) {
  for (HWND window = GetWindow(lower, GW_HWNDPREV); window != nullptr; window = GetWindow(window, GW_HWNDPREV)) {
    if (window == upper) return true;
  }
  return false;
}

void KeepOwnedWindowsAbove(HWND owner) {
  if (owner == nullptr || !IsWindowVisible(owner)) return;
  OwnedSearch search = {owner, {}};
  EnumThreadWindows(GetWindowThreadProcessId(owner, nullptr), &CollectShownOwned, reinterpret_cast<LPARAM>(&search));
  // From the back forwards, so that windows of one owner keep their order.
  for (auto window = search.owned.rbegin(); window != search.owned.rend(); ++window) {
    if (InFrontOf(*window, owner)) continue;
    SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void HoldInFrontWhileActive(HWND window, bool applicationActive) {
  constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  const bool topmost = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (applicationActive) {
    if (!topmost) SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
    return;
  }
  if (!topmost) return;
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
  // No longer topmost, it would still lie over the program that came to the
  // front: it goes just behind that program's window.
  HWND front = GetForegroundWindow();
  if (front != nullptr && front != window && front != GetDesktopWindow() &&
      GetWindowThreadProcessId(front, nullptr) != GetWindowThreadProcessId(window, nullptr) &&
      (GetWindowLongPtrW(front, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) {
    SetWindowPos(window, front, 0, 0, 0, 0, kKeepPlace);
  }
}

void DisabledFamily::Disable(HWND owner) {
  HWND root = FamilyRoot(owner);
  if (root == nullptr) return;
  for (HWND window : FamilyWindows(root)) {
    if (!IsWindowEnabled(window)) continue;
    EnableWindow(window, FALSE);
    disabled_.push_back(window);
  }
  // A press or drag in progress on a window now disabled ends here.
  if (HWND captured = GetCapture()) SendMessageW(captured, WM_CANCELMODE, 0, 0);
}

void DisabledFamily::Restore() {
  for (HWND window : disabled_) {
    if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  disabled_.clear();
}

}  // namespace classlib
