// The fatal-error exit of the window set-up: the system's text for an error
// in a plain message box, then the end of the process.
#pragma once

#include <windows.h>

#include <string>

// The system's message for `code` (neutral language, inserts ignored); for
// code 8 (not enough memory) followed by the advice on virtual memory.
std::wstring SystemErrorText(DWORD code);

// Shows SystemErrorText(code) in the system's message box (OK button), posts
// the quit message and ends the process with exit code 0.
[[noreturn]] void ShowSystemErrorAndExit(DWORD code);
