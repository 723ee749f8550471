#include "classlib/dialog_keys.h"

#include "classlib/button_keys.h"
#include "classlib/dialog.h"
#include "classlib/window_family.h"

namespace classlib {

namespace {

bool IsCloseKey(const MSG& message) {
  return message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && (HIWORD(message.lParam) & KF_ALTDOWN) != 0;
}

}  // namespace

bool RouteDialogKeys(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  HWND focus = GetFocus();
  HWND holder = GetAncestor(focus != nullptr ? focus : message.hwnd, GA_ROOT);
  if (holder == nullptr) return false;
  // A window behind a modal dialog takes no keys: they are dropped.
  if (!IsWindowEnabled(holder)) return true;
  // What the system's default handling of the key does, done here because
  // a control may keep its system keys to itself (the system's tree view
  // does), and then Alt+F4 would do nothing while it holds the focus.
  if (IsCloseKey(message)) {
    if ((GetClassLongPtrW(holder, GCL_STYLE) & CS_NOCLOSE) == 0) PostMessageW(holder, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  if (!IsDialogWindow(holder)) return false;
  if (auto* dialog = dynamic_cast<Dialog*>(Window::FromHandle(holder))) {
    if (dialog->PreTranslateKey(message)) return true;
  }
  if (PressButtonKeys(message)) return true;
  return IsDialogMessageW(holder, &message) != FALSE;
}

}  // namespace classlib
