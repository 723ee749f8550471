// Finding the dialog that another thread shows, for tests that watch a
// modal dialog from outside while its thread runs it.
#pragma once

#include <windows.h>

// The first visible dialog window (class "#32770") of that thread, or nullptr.
HWND FindShownDialog(DWORD threadId);
