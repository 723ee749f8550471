// What the window tests share: GDI+ and the stand-in resource library for
// the whole program, waits on a loaded machine, and the frame run on a UI
// thread of its own that a test drives from outside.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "transparent_dlg.h"

// Generous: other engineers build beside the tests.
constexpr std::chrono::milliseconds kWindowWait{30000};

// Polls `done` every 10 ms until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWindowWait);

// True once `holds` has held at every look (every 20 ms) for `steady` on
// end, within `limit`: a window order that Wine changes a moment after an
// activation, without a message to anyone, does not count as reached.
bool WaitUntilSteady(const std::function<bool()>& holds, std::chrono::milliseconds steady = std::chrono::milliseconds(500),
                     std::chrono::milliseconds limit = kWindowWait);

// The stand-in Brevanix.dll beside the test program as the resource module.
void UseResourceLibrary();
// The test program itself as the resource module (no frame picture there).
void UseProgramResources();

// A visible top-level window of `threadId` with that dialog template's
// title, or none.
HWND FindThreadDialog(DWORD threadId, const wchar_t* title);

// The frame run modally on a thread of its own, as the start-up runs it.
class FrameRun {
 public:
  ~FrameRun();
  // Starts the frame and waits until it is on the screen with its main
  // window. False when that did not happen within `limit`; the frame is
  // then still ended by End() or at the end of the run.
  bool Start(MainWindowFactory factory, bool expectPicture = true, std::chrono::milliseconds limit = kWindowWait);
  // Ends the frame's modal loop with `result` (through the main window, as
  // the launcher's closing does) and waits for the thread; the modal result.
  INT_PTR End(INT_PTR result);
  // Closes the launcher's main window as the player would (WM_CLOSE) and
  // waits for the thread; the modal result.
  INT_PTR Close();

  // True when the frame's modal run ended by itself within `limit`.
  bool EndsWithin(std::chrono::milliseconds limit = kWindowWait) const;

  HWND frame() const { return frame_; }
  HWND mainWindow() const { return main_; }
  DWORD threadId() const { return threadId_.load(); }
  // The result after the thread ended.
  INT_PTR result() const { return result_.load(); }

 private:
  std::thread thread_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<INT_PTR> result_{-100};
  std::atomic<bool> ended_{false};
  HWND frame_ = nullptr;
  HWND main_ = nullptr;
};

// A frame run that a test which stops early leaves closed as the player
// would close it.
class LauncherRun : public FrameRun {
 public:
  ~LauncherRun() { Close(); }
};

// Runs `work` on the window's thread through the window's UI call table
// (message 0x464, entry 6) and returns when it has run.
void OnWindowThread(HWND window, const std::function<void()>& work);

// The window of `thread` that holds the keyboard focus, and its active
// window (none when the thread has none), as seen from any process.
HWND ThreadFocus(DWORD thread);
HWND ThreadActiveWindow(DWORD thread);

// Presses the launcher's settings button (its click) and waits until the
// game settings dialog is on the screen; the dialog, or none.
HWND OpenSettingsDialog(HWND mainWindow);

// Posted to a test main window: it ends the frame with wParam.
constexpr UINT kEndFrameMessage = WM_APP + 40;
