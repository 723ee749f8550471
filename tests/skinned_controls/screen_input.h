#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "pixels.h"

// Test helpers for judging what is on the screen and for driving windows
// with real input, as a player would.

// What the screen shows in a rectangle (screen coordinates).
Picture CaptureScreen(const RECT& rect);
// Writes a picture as a 24-bit BMP file (a test artefact for people).
bool SavePicture(const Picture& picture, const std::wstring& path);

// Real mouse input through SendInput (XTEST under Xvfb).
void MoveMouseTo(POINT screen);
void PressLeft();
void ReleaseLeft();
void PressKey(WORD key);

// Runs this thread's messages until the condition holds or the time is up;
// returns the condition's last value.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// The centre of a window in screen coordinates.
POINT CentreOf(HWND window);
