/*
 * Starts the launcher as a separate process and drives it through its windows and through
 * simulated input. Launch fills the process handle, which the end checks and the destructor rely
 * on; WaitForMainWindow then fills the frame, main window and thread that the clicks and focus
 * checks use. The waits poll through WaitUntil, since another process gives no direct signal that
 * its windows are ready.
 */
#include "real_launcher.h"

#include <gtest/gtest.h>

#include <utility>

#include "player_input.h"
#include "process_windows.h"
#include "resource_ids.h"
#include "window_test_support.h"

const wchar_t kLauncherFrameTitle[] = L"Varnholt";

namespace {
const wchar_t kSettingsTitle[] = L"游戏设置";
}  // namespace

RealLauncher::RealLauncher(std::wstring install) : install_(std::move(install)) {}

RealLauncher::~RealLauncher() {
  // Without a successful Launch there is no process to close and no handle to release.
  if (process_.hProcess == nullptr) return;
  // A play that stopped early closes the launcher as the player would.
  if (!Ended() && main_ != nullptr) PostMessageW(main_, WM_CLOSE, 0, 0);
  // When the main window was never found, no close request was posted, so the wait runs its full
  // length unless the process ends by itself.
  if (WaitForSingleObject(process_.hProcess, 30000) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
  CloseHandle(process_.hProcess);
}

bool RealLauncher::Launch(const wchar_t* arguments) {
  const std::wstring temp = install_ + L"temp\\";
  const std::wstring program = temp + L"Brevanix.exe";
  // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
  // changed.
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, temp.c_str(),
                      &startup, &process_)) {
    const DWORD error = GetLastError();
    ADD_FAILURE() << "could not start " << program << ": system error " << error;
    return false;
  }
  // Only the process handle is kept; closing the thread's handle does not stop the thread.
  CloseHandle(process_.hThread);
  return true;
}

bool RealLauncher::WaitForMainWindow(std::chrono::milliseconds limit, const std::function<bool()>& ready) {
  return WaitUntil(
      [&] {
        // All three are looked up afresh on each poll, before `ready` runs, so `ready` can call
        // Control on the current main window.
        frame_ = FindProcessWindow(process_.dwProcessId, kLauncherFrameTitle);
        main_ = frame_ != nullptr ? FindOwnedWindow(frame_) : nullptr;
        thread_ = frame_ != nullptr ? GetWindowThreadProcessId(frame_, nullptr) : 0;
        return main_ != nullptr && (!ready || ready());
      },
      limit);
}

bool RealLauncher::StartIdle(std::chrono::milliseconds limit) {
  return Launch(L"-c update") && WaitForMainWindow(limit, [&] {
           const HWND start = Control(IDC_MAIN_START_UPDATE);
           // Being visible is not enough: the window under the button's centre must be the button
           // itself, so nothing covers it.
           return IsWindowVisible(start) && WindowFromPoint(CentreOf(start)) == start;
         });
}

HWND RealLauncher::OpenSettings() {
  if (!Click(Control(IDC_MAIN_SETTINGS))) return nullptr;
  HWND settings = nullptr;
  WaitUntil([&] {
    settings = FindProcessWindow(processId(), kSettingsTitle);
    return settings != nullptr && ThreadActiveWindow(thread()) == settings;
  });
  return settings;
}

bool RealLauncher::TabMovesFocusWithin(HWND dialog, std::chrono::milliseconds limit) {
  // The focus is read before the key is pressed; read afterwards, it might already have moved and
  // the change would be missed.
  const HWND focused = ThreadFocus(thread_);
  PressKey(VK_TAB);
  return WaitUntil(
      [&] {
        const HWND now = ThreadFocus(thread_);
        // A moment without focus does not count, because a null window has no root that could
        // equal the dialog.
        return now != focused && GetAncestor(now, GA_ROOT) == dialog;
      },
      limit);
}

bool RealLauncher::Click(HWND button, std::chrono::milliseconds limit) {
  if (ClickButton(button, static_cast<DWORD>(limit.count()))) return true;
  ADD_FAILURE() << "the button did not take the click: hidden, disabled, covered, or pressed elsewhere each time";
  return false;
}

bool RealLauncher::Ended() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

bool RealLauncher::EndsWithin(std::chrono::milliseconds limit, DWORD* code) {
  // On a time-out `code` is left untouched.
  if (!WaitUntil([&] { return Ended(); }, limit)) return false;
  if (code != nullptr) GetExitCodeProcess(process_.hProcess, code);
  return true;
}
