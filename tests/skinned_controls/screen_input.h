#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "picture.h"
#include "screen_capture.h"

// Test helpers for judging what is on the screen and for driving windows
// with real input, as a player would.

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

// The stand-in resource library loaded and made the resource module for the
// life of the object.
class StandInLibrary {
 public:
  StandInLibrary();
  ~StandInLibrary();
  StandInLibrary(const StandInLibrary&) = delete;
  StandInLibrary& operator=(const StandInLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  HMODULE Module() const { return module_; }

 private:
  HMODULE module_;
};
