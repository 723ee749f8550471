// Running the test build's Brevanix.exe (headless/Brevanix.exe: the launcher's
// start-up with a plain window in place of the frame) from installation
// folders, and watching the launcher processes and windows it makes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "temp_dir.h"

// The folder of this test program, with a trailing "\".
std::wstring TestProgramFolder();

// An installation folder holding the headless launcher and, unless told
// otherwise, its resource library. `name` may hold blanks.
class Installation {
 public:
  explicit Installation(const std::wstring& name, bool withResourceLibrary = true);
  const std::wstring& root() const { return root_; }
  std::wstring launcher() const { return root_ + L"Brevanix.exe"; }
  std::wstring copy() const { return root_ + L"temp\\Brevanix.exe"; }
  // The lines of every launcher process that logged here, in order.
  std::vector<std::wstring> Log() const;

 private:
  TempDir dir_;
  std::wstring root_;
};

// Starts the program with the argument text; the process handle, or none.
HANDLE StartProgram(const std::wstring& program, const std::wstring& arguments);
// Waits for the process and closes its handle; its exit code, or -1 when it
// did not end within the time.
int WaitAndClose(HANDLE process, DWORD timeoutMs);

// Visible top-level windows of the headless frame.
std::vector<HWND> FrameWindows();
// Waits until `count` frame windows are shown; false after the time.
bool WaitForFrameWindows(std::size_t count, DWORD timeoutMs);
// Running processes whose program is named `name`.
std::size_t ProcessCount(const wchar_t* name);
// Waits until exactly `count` such processes run; false after the time.
bool WaitForProcessCount(const wchar_t* name, std::size_t count, DWORD timeoutMs);
// True while some launcher process holds the instance mutex.
bool LauncherRunning();
// Waits until no launcher holds the instance mutex; false after the time.
bool WaitForNoLauncher(DWORD timeoutMs);
// Closes every frame window and waits for the launchers to end.
void CloseAllLaunchers();
