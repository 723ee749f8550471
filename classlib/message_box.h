// The system's plain message box as this layer raises it: above the
// application's windows, whichever of them is in front at the moment.
#pragma once

#include <windows.h>

namespace classlib {

// Shows the system's message box modally on the calling thread and returns
// its answer. On the main window's thread it is owned by the front-most
// window in use of the main window's family
// (Application::ModalOwnerOnThisThread), and the whole family stays disabled
// while it is up, as under a modal dialog. Owned or not, it is topmost, so
// that none of the application's windows can come over it, and it takes the
// foreground and the focus.
int ShowMessageBox(const wchar_t* text, const wchar_t* caption, UINT type);

}  // namespace classlib
