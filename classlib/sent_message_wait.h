// Waiting on a window's thread for another thread that may need the window's
// thread meanwhile.
#pragma once

#include <windows.h>

namespace classlib {

// Waits without time-out until `object` is signalled, running the messages
// that other threads send to this thread's windows while it waits: a thread
// that hands work to the window's thread (a box, say) is not blocked by this
// wait. Posted messages and the player's input stay queued. False when the
// wait itself failed.
bool WaitHandlingSentMessages(HANDLE object);

}  // namespace classlib
