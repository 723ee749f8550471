// The messages a control sends its parent about itself: WM_COMMAND,
// WM_NOTIFY (NM_CLICK, NM_DBLCLK, TVN_SELCHANGEDW, TVN_GETDISPINFOW, ...),
// WM_CTLCOLOR*, WM_DRAWITEM, WM_MEASUREITEM, WM_COMPAREITEM and
// WM_DELETEITEM. A window that only holds a control on behalf of a dialog
// passes them on, so the dialog's reflection reaches the control: the
// message names the control itself (lParam or the notify header), not the
// window in between.
#pragma once

#include <windows.h>

bool IsParentNotification(UINT message);

// Sends the message to the window's parent and returns the parent's answer;
// 0 when the window has no parent.
LRESULT RelayToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
