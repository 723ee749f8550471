/*
 * Sorts out the messages a control sends its parent about itself and sends them on synchronously,
 * so the parent's answer can become the control's answer.
 */
#include "parent_notifications.h"

bool IsParentNotification(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
      return true;
    default:
      // WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC
      return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
  }
}

LRESULT RelayToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(window);
  return parent != nullptr ? SendMessageW(parent, message, wParam, lParam) : 0;
}
