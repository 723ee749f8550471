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
