// The last step of the launcher's closing on the UI thread, before the frame
// ends and the process with it: the steps that change installed files and
// are under way (an unpack, the copy of a new launcher) finish first, with
// the windows already out of the player's sight.
#pragma once

#include <windows.h>

class FileReplaceGuard;

// Waits on `handle` at most `ms`, answering the messages that other threads
// send to this thread's windows meanwhile (a probe's repaint request, the
// background downloader's look-up in the server tree), so none of them waits
// for this thread while it waits. Posted messages stay queued: no timer, no
// input and no second close runs inside the closing.
DWORD WaitAnsweringSentMessages(HANDLE handle, DWORD ms);

// Shuts the guard's gate and waits for its steps under way (unpacks at most
// FileReplaceGuard::kCloseUnpackWaitMs). While any is under way the given
// windows are hidden first. True when none was left.
bool FinishFileReplacesBeforeClose(FileReplaceGuard& guard, HWND frame, HWND mainWindow);
