// Windows of another process, as a program watching the launcher from
// outside finds them.
#pragma once

#include <windows.h>

#include <functional>

// The first visible top-level window of the process for which `wanted`
// holds, or none.
HWND FindProcessWindowWhere(DWORD processId, const std::function<bool(HWND)>& wanted);
// A visible top-level window of the process with that title, or none.
HWND FindProcessWindow(DWORD processId, const wchar_t* title);
// A visible top-level window with that title whose process runs the program
// with that file name (e.g. L"Brevanix.exe"), or none: the launcher's window
// whichever launcher process shows it.
HWND FindProgramWindow(const wchar_t* program, const wchar_t* title);
// The visible window that `owner` owns (the launcher's main window, owned by
// its frame), or none.
HWND FindOwnedWindow(HWND owner);
