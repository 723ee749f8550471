// The keyboard of a thread's dialogs. A modal loop runs every message of its
// thread, also those of the other dialogs the thread shows (a modeless main
// window beside the dialog that runs modally), so it gives each key message
// to the dialog that holds the focus, which then does what dialogs do with
// keys: Tab and Shift+Tab move between its tab stops, the arrows within a
// group, Space and Enter press the focused button, Enter elsewhere and Esc
// become its IDOK and IDCANCEL commands (see button_keys.h for what is done
// here rather than by the system). A dialog of this layer sees the key first
// (Dialog::PreTranslateKey). Alt+F4 closes the top-level window that holds
// the focus (SC_CLOSE), whichever control has it.
#pragma once

#include <windows.h>

namespace classlib {

// True when the key message was handled as a dialog key (it has then been
// dispatched too) or dropped because the focus lies in a window that a modal
// dialog disabled; false for any other message, which the loop translates
// and dispatches itself. The dialog is the top-level dialog that contains the
// focus window.
bool RouteDialogKeys(MSG& message);

}  // namespace classlib
