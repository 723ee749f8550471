#pragma once

#include <windows.h>

#include <cstdint>

// Real mouse input, as a player gives it (SendInput; Xvfb has XTEST). The
// resulting messages reach the window under the cursor (or the one holding
// the capture) through this thread's queue: pump to see them.
void MoveMouseTo(POINT screen);
// Moves the mouse to the point (x, y) of a window's client area and runs
// this thread's messages until the system has the cursor there; false when
// it did not arrive in time.
bool MoveMouseOnto(HWND window, std::int32_t x, std::int32_t y);
void PressLeft();
void ReleaseLeft();
// Two clicks in one go, fast enough to count as a double click.
void DoubleClickLeft();
// The point (x, y) of a window's client area on the screen.
POINT OnScreen(HWND window, std::int32_t x, std::int32_t y);
