#include "classlib/button_keys.h"

#include <vector>

namespace classlib {

namespace {

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

bool IsButton(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && lstrcmpiW(name, L"Button") == 0;
}

bool IsOwnerDrawnButton(HWND window) { return IsButton(window) && (StyleOf(window) & BS_TYPEMASK) == BS_OWNERDRAW; }

bool IsRadioButton(HWND window) {
  if (!IsButton(window)) return false;
  const LONG_PTR type = StyleOf(window) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool CanBePressed(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

// What the control itself wants of the key: a control that takes the key
// keeps it.
bool ControlWants(const MSG& message, UINT wanted) {
  const LRESULT code =
      SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
  return (code & (wanted | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
}

// The radio buttons of `button`'s group, in the dialog's order: its siblings
// from the one that starts the group (WS_GROUP) to the one before the next
// group's start; shown and enabled ones only.
std::vector<HWND> RadioGroupOf(HWND button) {
  HWND start = button;
  while ((StyleOf(start) & WS_GROUP) == 0) {
    HWND previous = GetWindow(start, GW_HWNDPREV);
    if (previous == nullptr) break;
    start = previous;
  }
  std::vector<HWND> group;
  for (HWND member = start; member != nullptr; member = GetWindow(member, GW_HWNDNEXT)) {
    if (member != start && (StyleOf(member) & WS_GROUP) != 0) break;
    if (IsRadioButton(member) && CanBePressed(member)) group.push_back(member);
  }
  return group;
}

// As a click on it: the parent gets the button's command.
void PressOwnerDrawnButton(HWND button) {
  SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

// The focus moves to the next (or previous) button of the group, round at
// its ends, and an automatic radio button is chosen as a click chooses it.
void MoveInRadioGroup(HWND focus, bool back) {
  const std::vector<HWND> group = RadioGroupOf(focus);
  std::size_t at = 0;
  while (at < group.size() && group[at] != focus) ++at;
  if (at == group.size()) return;
  const HWND next = group[(at + (back ? group.size() - 1 : 1)) % group.size()];
  if (next == focus) return;
  SetFocus(next);
  if ((StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED) {
    SendMessageW(next, BM_CLICK, 0, 0);
  }
}

}  // namespace

bool PressButtonKeys(const MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  const HWND focus = GetFocus();
  if (focus == nullptr || focus != message.hwnd) return false;
  switch (message.wParam) {
    case VK_RETURN:
      if (!IsOwnerDrawnButton(focus) || ControlWants(message, 0)) return false;
      // Held down, the key repeats; a press is one click.
      if ((message.lParam & (1 << 30)) == 0 && CanBePressed(focus)) PressOwnerDrawnButton(focus);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (!IsRadioButton(focus) || ControlWants(message, DLGC_WANTARROWS)) return false;
      MoveInRadioGroup(focus, message.wParam == VK_LEFT || message.wParam == VK_UP);
      return true;
    default:
      return false;
  }
}

}  // namespace classlib
