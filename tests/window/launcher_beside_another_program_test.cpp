// The real Brevanix.exe with its settings dialog open beside another program
// of the player's: a plain window of a second program in the same Wine
// prefix (the bare window program) that covers a part of the dialog. When
// that program comes to the front the dialog gives the front up to it; a
// restore of the launcher from the taskbar or the system menu brings the
// launcher back in front of it with the dialog active. Real clicks and keys;
// the test watches from outside. The servers and the installation are those
// of the launcher's end-to-end test (run_launcher_end_to_end.sh); the
// launcher is started as the copy in "temp" ("-c update").
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "classlib/window_family.h"
#include "environment_value.h"
#include "player_input.h"
#include "process_windows.h"
#include "real_launcher.h"
#include "screen_capture.h"
#include "window_test_support.h"
#include "x_screenshot.h"

namespace {

constexpr std::chrono::milliseconds kStartWait{120000};
constexpr std::chrono::milliseconds kKeyWait{10000};

std::wstring Install() { return Environment(L"LAUNCHER_E2E_INSTALL"); }

bool Topmost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// The share of the X screen's pixels in `place` that show `colour`.
double ShareShowing(COLORREF colour, const RECT& place) {
  const Picture shown = CaptureXScreen(place);
  if (shown.pixels.empty()) return 0;
  return static_cast<double>(std::count(shown.pixels.begin(), shown.pixels.end(), colour)) / shown.pixels.size();
}

// The player's other program: the bare window program, started with its
// window at a given place. A newly started program comes to the front by
// itself. Closed at the end as the player closes it.
class OtherProgram {
 public:
  OtherProgram() = default;
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  ~OtherProgram() {
    if (process_.hProcess == nullptr) return;
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, 30000) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hProcess);
  }

  // Starts it and waits until its window is shown; false when it is not.
  bool Start(const RECT& place) {
    wchar_t folder[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, folder, MAX_PATH);
    std::wstring program = folder;
    program = program.substr(0, program.find_last_of(L'\\') + 1) + L"bare_window_program.exe";
    std::wstring commandLine = L"\"" + program + L"\" " + std::to_wstring(place.left) + L" " +
                               std::to_wstring(place.top) + L" " + std::to_wstring(place.right - place.left) + L" " +
                               std::to_wstring(place.bottom - place.top);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_)) {
      return false;
    }
    CloseHandle(process_.hThread);
    return WaitUntil([&] { return (window_ = FindProcessWindow(process_.dwProcessId, L"Bare window")) != nullptr; });
  }

  HWND window() const { return window_; }

 private:
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
};

// The launcher idle with its settings dialog open and in front, and the
// places the test looks at: the other program's window will cover the
// dialog's lower right quarter.
class LauncherBesideAnotherProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Install().empty()) << "run through run_launcher_end_to_end.sh";
    ClipCursor(nullptr);
    ASSERT_TRUE(launcher_.StartIdle(kStartWait)) << "the launcher's window never showed";
    settings_ = launcher_.OpenSettings();
    ASSERT_NE(settings_, nullptr) << "the settings dialog did not open";

    RECT dialog = {};
    GetWindowRect(settings_, &dialog);
    const LONG width = dialog.right - dialog.left;
    const LONG height = dialog.bottom - dialog.top;
    otherPlace_ = RECT{dialog.left + width / 2, dialog.top + height / 2, dialog.right + 150, dialog.bottom + 150};
    // Well inside both the dialog and the other window's client area, away
    // from the other window's caption and its line of text.
    const POINT overlap = {dialog.left + width * 7 / 8, dialog.top + height * 7 / 8};
    overlap_ = RECT{overlap.x - 4, overlap.y - 4, overlap.x + 4, overlap.y + 4};
    // A point of the dialog that the other window leaves free, where the
    // player clicks to come back to the launcher.
    dialogFree_ = POINT{dialog.left + width / 4, dialog.top + 8};
    ASSERT_TRUE(WaitUntilSteady([&] { return LauncherInFront(); })) << "the dialog is not in front: " << Situation();
    ASSERT_EQ(WindowFromPoint(dialogFree_), settings_) << "the dialog's top edge is not the dialog";
  }

  POINT OverlapCentre() const { return POINT{(overlap_.left + overlap_.right) / 2, (overlap_.top + overlap_.bottom) / 2}; }

  // The launcher holds the front with its settings dialog topmost and
  // active, in front of the other window and of everything else where it
  // lies; with `mainToo`, the main window also lies in front of the other
  // window.
  bool LauncherInFront(bool mainToo = false) const {
    const HWND other = other_.window();
    return IsWindowVisible(settings_) && !IsIconic(launcher_.frame()) && GetForegroundWindow() == settings_ &&
           Topmost(settings_) && ThreadActiveWindow(launcher_.thread()) == settings_ &&
           (other == nullptr ||
            (classlib::InFrontOf(settings_, other) && (!mainToo || classlib::InFrontOf(launcher_.mainWindow(), other)))) &&
           GetAncestor(WindowFromPoint(OverlapCentre()), GA_ROOT) == settings_;
  }

  // The other program holds the front: the dialog is no longer topmost and
  // lies behind the other window, which is what a click where both lie
  // reaches.
  bool OtherInFront() const {
    const HWND other = other_.window();
    return GetForegroundWindow() == other && !Topmost(settings_) && classlib::InFrontOf(other, settings_) &&
           WindowFromPoint(OverlapCentre()) == other;
  }

  std::string Situation() const {
    const HWND other = other_.window();
    std::string text = "foreground " + Handle(GetForegroundWindow()) + " (dialog " + Handle(settings_) + ", main " +
                       Handle(launcher_.mainWindow()) + ", frame " + Handle(launcher_.frame()) + ", other " +
                       Handle(other) + "), dialog topmost " + std::to_string(Topmost(settings_)) + ", active " +
                       Handle(ThreadActiveWindow(launcher_.thread())) + ", at the overlap " +
                       Handle(WindowFromPoint(OverlapCentre()));
    if (other != nullptr) {
      text += ", other in front of the dialog " + std::to_string(classlib::InFrontOf(other, settings_)) +
              ", of the main window " + std::to_string(classlib::InFrontOf(other, launcher_.mainWindow()));
    }
    return text + "; from the front:" + ScreenOrder();
  }

  static std::string Handle(HWND window) {
    char text[32] = {};
    std::snprintf(text, sizeof(text), "%p", static_cast<void*>(window));
    return text;
  }

  // A picture of the screen for the failure, among the build's artefacts.
  void SaveScreen(const wchar_t* name) const {
    SaveScreenshotPng(CaptureXScreen(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}), name);
  }

  // The player clicks on the dialog where the other window leaves it free:
  // the launcher comes back to the front with the dialog in front again.
  void ComeBackToTheLauncher() {
    ASSERT_TRUE(MoveMouseTo(dialogFree_));
    PressLeft();
    ReleaseLeft();
    const bool back = WaitUntilSteady([&] { return LauncherInFront(); });
    EXPECT_TRUE(back) << "a click on the dialog did not bring it back in front: " << Situation();
    if (!back) SaveScreen(L"launcher_beside_other_click_back_failed.png");
  }

  RealLauncher launcher_{Install()};
  OtherProgram other_;
  HWND settings_ = nullptr;
  RECT otherPlace_ = {};
  RECT overlap_ = {};
  POINT dialogFree_ = {};
};

// The other program starts and comes to the front, as a newly started
// program does: the settings dialog stops being topmost and lies behind the
// other window, whose face the screen shows where the two overlap, for half a
// second on end. A click on the dialog brings the launcher back with the
// dialog topmost in front again.
TEST_F(LauncherBesideAnotherProgramTest, TheSettingsDialogGivesUpTheFrontToAnotherProgram) {
  ASSERT_TRUE(other_.Start(otherPlace_)) << "the other program's window did not show";
  const bool inFront = WaitUntilSteady([&] { return OtherInFront(); });
  EXPECT_TRUE(inFront) << "the dialog did not give up the front: " << Situation();
  // The other window's plain face, as its program paints it.
  const bool shown = WaitUntil([&] { return ShareShowing(GetSysColor(COLOR_WINDOW), overlap_) > 0.95; }, kKeyWait);
  EXPECT_TRUE(shown) << "the screen shows the dialog over the other program";
  if (!inFront || !shown) SaveScreen(L"launcher_beside_other_front_failed.png");
  ComeBackToTheLauncher();
}

// How the player asks for the minimised launcher back: the taskbar button
// posts the restore to the frame, the system menu's item sends it.
struct Restore {
  const char* way;
  void (*restore)(HWND frame);
};
const Restore kRestores[] = {
    {"taskbar button", [](HWND frame) { PostMessageW(frame, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"system menu", [](HWND frame) { SendTimeout(frame, WM_SYSCOMMAND, SC_RESTORE, 0); }},
};

// The launcher minimised with its settings dialog open while the player works
// in the other program: a restore brings the launcher to the front, in front
// of the other program, with the dialog topmost and active, and a key the
// player presses then goes to the dialog.
TEST_F(LauncherBesideAnotherProgramTest, ARestoreBringsTheLauncherBackInFrontOfAnotherProgram) {
  ASSERT_TRUE(other_.Start(otherPlace_)) << "the other program's window did not show";
  const HWND frame = launcher_.frame();
  for (const Restore& restore : kRestores) {
    SCOPED_TRACE(restore.way);
    SendTimeout(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(frame) && !IsWindowVisible(settings_); }))
        << "the launcher did not go to the taskbar";
    // The player works in the other program.
    ASSERT_TRUE(MoveMouseTo(OverlapCentre()));
    PressLeft();
    ReleaseLeft();
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other_.window(); })) << Situation();

    restore.restore(frame);
    const bool inFront = WaitUntilSteady([&] { return LauncherInFront(true); });
    EXPECT_TRUE(inFront) << "the restored launcher is not in front with its dialog active: " << Situation();
    if (!inFront) SaveScreen(L"launcher_beside_other_restore_failed.png");
    // A key the player presses now goes to the dialog: Tab moves its focus
    // on within it.
    EXPECT_TRUE(launcher_.TabMovesFocusWithin(settings_, kKeyWait))
        << "Tab did not move the focus within the dialog";
  }
}

}  // namespace
