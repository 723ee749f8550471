// The real Brevanix.exe started as the player's start runs it: the copy in
// the "temp" folder of an installation, watched and driven from outside.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

// The title of the launcher's frame, by which its window is found.
extern const wchar_t kLauncherFrameTitle[];

// One start of temp\Brevanix.exe of an installation. A launcher still
// running at the end is closed as the player closes it, and ended when it
// does not close within 30 s.
class RealLauncher {
 public:
  // `install`: the installation's folder, with a trailing "\".
  explicit RealLauncher(std::wstring install);
  ~RealLauncher();
  RealLauncher(const RealLauncher&) = delete;
  RealLauncher& operator=(const RealLauncher&) = delete;

  // Starts the copy with its working folder "temp" and these arguments
  // (L"-u update": the update starts at once; L"-c update": the window
  // comes up idle).
  bool Launch(const wchar_t* arguments);
  // True once the frame and the main window it owns are on the screen and
  // `ready` (when given) holds, within `limit`.
  bool WaitForMainWindow(std::chrono::milliseconds limit, const std::function<bool()>& ready = nullptr);
  // Starts the copy with L"-c update" and waits, within `limit`, until its
  // window is idle on the screen: the start button shown where a click
  // reaches it.
  bool StartIdle(std::chrono::milliseconds limit);
  // Clicks the settings button; the settings dialog once it has the keys,
  // or none.
  HWND OpenSettings();
  // A key the player presses goes to `dialog`: a Tab moves the launcher's
  // focus on to another control within it, within `limit`.
  bool TabMovesFocusWithin(HWND dialog, std::chrono::milliseconds limit);

  // A click on a button of the launcher (see ClickButton); a failure of the
  // test when the button does not take it.
  bool Click(HWND button, std::chrono::milliseconds limit = std::chrono::seconds(30));

  bool Ended() const;
  // True when the launcher ended within `limit`; its exit code in `code`.
  bool EndsWithin(std::chrono::milliseconds limit, DWORD* code = nullptr);

  const std::wstring& install() const { return install_; }
  DWORD processId() const { return process_.dwProcessId; }
  // The thread of the launcher's windows, once they were found.
  DWORD thread() const { return thread_; }
  HWND frame() const { return frame_; }
  HWND mainWindow() const { return main_; }
  HWND Control(int id) const { return GetDlgItem(main_, id); }

 private:
  std::wstring install_;
  PROCESS_INFORMATION process_ = {};
  HWND frame_ = nullptr;
  HWND main_ = nullptr;
  DWORD thread_ = 0;
};
