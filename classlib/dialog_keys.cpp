#include "classlib/dialog_keys.h"

#include "classlib/window_family.h"

namespace classlib {

bool RouteDialogKeys(MSG& message) {
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  HWND focus = GetFocus();
  HWND holder = GetAncestor(focus != nullptr ? focus : message.hwnd, GA_ROOT);
  if (holder == nullptr) return false;
  // A window behind a modal dialog takes no keys: they are dropped.
  if (!IsWindowEnabled(holder)) return true;
  if (!IsDialogWindow(holder)) return false;
  return IsDialogMessageW(holder, &message) != FALSE;
}

}  // namespace classlib
