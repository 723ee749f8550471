/*
 * Before closing, the guard's running steps get time to end while this thread keeps answering sent
 * messages. The guard does the waiting through the function handed to it, and its result passes
 * back to the caller.
 */
#include "closing_wait.h"

#include "file_replace_guard.h"
#include "logger.h"

DWORD WaitAnsweringSentMessages(HANDLE handle, DWORD ms) {
  const DWORD begin = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - begin;
    // Recomputed each round, so a stream of sent messages cannot stretch the limit: with ms 1000
    // and 300 elapsed, 700 remain. The unsigned subtraction stays right when the tick count wraps.
    const DWORD left = ms == INFINITE ? INFINITE : (elapsed >= ms ? 0 : ms - elapsed);
    const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
    if (result != WAIT_OBJECT_0 + 1) return result;
    // Runs the sent messages only; nothing is taken off the posted queue.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

bool FinishFileReplacesBeforeClose(FileReplaceGuard& guard, HWND frame, HWND mainWindow) {
  if (guard.anyInProgress()) {
    LogInfo() << L"launcher closing, waiting for the files being replaced";
    // The player sees the launcher closed at once.
    if (mainWindow != nullptr) ShowWindow(mainWindow, SW_HIDE);
    if (frame != nullptr) ShowWindow(frame, SW_HIDE);
  }
  const bool finished = guard.CloseAndWait(FileReplaceGuard::kCloseUnpackWaitMs, &WaitAnsweringSentMessages);
  if (!finished) {
    LogError() << L"launcher closing, unpack still running after " << FileReplaceGuard::kCloseUnpackWaitMs << L" ms";
  }
  return finished;
}
