// Windows of another process, as a program watching the launcher from
// outside finds them.
#pragma once

#include <windows.h>

// A visible top-level window of the process with that title, or none.
HWND FindProcessWindow(DWORD processId, const wchar_t* title);
