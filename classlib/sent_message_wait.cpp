#include "classlib/sent_message_wait.h"

namespace classlib {

bool WaitHandlingSentMessages(HANDLE object) {
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_SENDMESSAGE);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return false;
    // Runs every message sent so far and removes nothing from the queue.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace classlib
