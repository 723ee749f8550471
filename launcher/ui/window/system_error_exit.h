// The fatal-error exit of the window set-up: the system's text for an error
// in a plain message box, then the end of the process.
#pragma once

#include <windows.h>

#include <string>

// The system's message for `code` (neutral language, inserts ignored); for
// code 8 (not enough memory) followed by the advice on virtual memory.
std::wstring SystemErrorText(DWORD code);

// The code a failure is reported with: `code`, or ERROR_INTERNAL_ERROR when a
// failing call left no code behind (its text would read as a success).
DWORD FailureCode(DWORD code);

// Shows SystemErrorText(FailureCode(code)) in the system's message box (OK
// button) above the launcher's windows (classlib::ShowMessageBox), posts the
// quit message and ends the process with that code, so a failure never ends
// as a success.
[[noreturn]] void ShowSystemErrorAndExit(DWORD code);
