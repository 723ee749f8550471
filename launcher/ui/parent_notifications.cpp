/*
 * Recognises the messages a control sends to its parent and hands a message on to a window's own
 * parent.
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
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

LRESULT RelayToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(window);
  // Sent, not posted, because the parent's answer matters: for the WM_CTLCOLOR messages it is the
  // background brush.
  return parent != nullptr ? SendMessageW(parent, message, wParam, lParam) : 0;
}
