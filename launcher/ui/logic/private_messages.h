// The main window's private messages, which bring work onto its thread:
//   0x464 (sent): run entry wParam of the window's table of UI calls with the
//                 argument record at lParam;
//   0x465 (posted): run the close routine at wParam with the frame and lParam;
//   0x466 (sent by the probe threads): repaint the server tree.
// Any process on the desktop can send a window these numbers. So the window
// runs a UI call only for a record that one of this process's threads has
// registered, with its table entry, while it sends it (SendUiCall), and a
// close only for the one routine it registered itself; everything else is
// ignored.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr UINT kUiCallMessage = WM_USER + 100;      // 0x464
constexpr UINT kPostCloseMessage = WM_USER + 101;   // 0x465
constexpr std::uint32_t kUiCallTableSize = 8;

// Sends UI call `index` with `record` to the window and returns its result;
// the record is registered for the duration of the send.
LRESULT SendUiCall(HWND window, std::uint32_t index, void* record);

// For the window: true when wParam and lParam of a 0x464 name a table entry
// and a record that a thread of this process is sending to that entry right
// now.
bool AcceptUiCall(WPARAM wParam, LPARAM lParam);

// The close routine that 0x465 may run: (frame, value).
using CloseRoutine = void (*)(void* frame, LPARAM value);

// Registers the window's close routine; the one 0x465 accepts.
void SetCloseRoutine(CloseRoutine routine);
// Posts 0x465 with the registered close routine and `value`; false when none
// is registered or the post fails.
bool PostCloseRequest(HWND window, LPARAM value);
// For the window: the close routine that a 0x465 names, or null when it
// names anything but the registered one.
CloseRoutine AcceptCloseRequest(WPARAM wParam);
