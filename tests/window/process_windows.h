// Windows of another process, as a program watching the launcher from
// outside finds them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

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

// The shown top-level windows from the front of the screen backwards, each
// as " handle(title)", for a failure's message.
std::string ScreenOrder();

// A message sent to another process's window that gives up after 10 s (a
// window that does not answer gives 0).
LRESULT SendTimeout(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The window's text, asked with a time-out.
std::wstring WindowText(HWND window);

// The launcher's server tree: the tree-view control inside the skinned
// scroll frame that holds its place in the main window; none without one.
HWND FindServerTree(HWND mainWindow);
// Row `row` (from 1) of the server tree: its item (none when there is no such
// row) and, when the row is in sight, the point of the screen where a click
// selects it. True only then.
bool ServerRowPoint(HWND tree, int row, HTREEITEM* item, POINT* screen);
