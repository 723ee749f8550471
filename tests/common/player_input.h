#pragma once

#include <windows.h>

#include <cstdint>

// Real mouse and key input, as a player gives it (SendInput; Xvfb has
// XTEST). The resulting messages reach the window under the cursor (or the
// one holding the capture, or the focus) through the thread's queue: pump to
// see them.

// Moves the mouse and runs this thread's messages until the system has the
// cursor there; false (and a line on stderr) when it did not arrive in time.
bool MoveMouseTo(POINT screen);
// The same for the point (x, y) of a window's client area.
bool MoveMouseOnto(HWND window, std::int32_t x, std::int32_t y);
void PressLeft();
void ReleaseLeft();
// A left click on a button at its centre, as a player gives it, once the
// button is shown, enabled and the window a click there reaches (within
// `timeoutMs`). The button is released only once it holds the press
// (BM_GETSTATE, BST_PUSHED); a press that never reached it is taken again,
// at most three times, with a line on stderr. True when the button held the
// press; what the click then does is for the caller to judge. The button may
// belong to another thread or program; runs this thread's messages.
bool ClickButton(HWND button, DWORD timeoutMs = 30000);
// Two clicks in one go, fast enough to count as a double click.
void DoubleClickLeft();
// The mouse wheel turned by `notches` (positive: away from the player).
void TurnWheel(int notches);
// True once `control` is the window that a click at its centre reaches
// (WindowFromPoint) and has stayed so for `settleMs` in a row, within
// `timeoutMs`: a box that another window covers a moment after it came up
// gives false. Runs this thread's messages while it waits.
bool WaitUntilClickReaches(HWND control, DWORD settleMs = 1000, DWORD timeoutMs = 30000);
// True when a click at `control`'s centre reaches it at every look from now
// on for `holdMs`, with no wait for it to get there: a window that lies over
// it at any look, however briefly, gives false. Runs this thread's messages
// meanwhile.
bool ClickKeepsReaching(HWND control, DWORD holdMs = 1000);
// A key pressed and released.
void PressKey(WORD key);
// A key pressed and released while a modifier (VK_SHIFT, VK_MENU for Alt,
// VK_CONTROL) is held down.
void PressKeyWith(WORD modifier, WORD key);
// The same with two modifiers held (Ctrl+Shift+Tab, say).
void PressKeyWith(WORD first, WORD second, WORD key);

// The point (x, y) of a window's client area on the screen.
POINT OnScreen(HWND window, std::int32_t x, std::int32_t y);
// The centre of a window in screen coordinates.
POINT CentreOf(HWND window);
