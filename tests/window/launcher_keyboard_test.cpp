// The real Brevanix.exe as a keyboard player meets it: Enter on a focused
// skinned button, the arrows in a group of radio buttons of the settings
// pages, and the order of the launcher's windows after an activation or a
// restore with the settings dialog open. Real keys and clicks (SendInput);
// the test watches from outside. The servers and the installation are those
// of the launcher's end-to-end test (run_launcher_end_to_end.sh); the
// launcher is started as the copy in "temp" ("-c update"), which shows its
// window idle.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "classlib/window_family.h"
#include "environment_value.h"
#include "file_bytes.h"
#include "player_input.h"
#include "process_windows.h"
#include "real_launcher.h"
#include "resource_ids.h"
#include "screen_capture.h"
#include "settings_codec.h"
#include "settings_readers.h"
#include "window_test_support.h"
#include "x_screenshot.h"

namespace {

constexpr std::chrono::milliseconds kStartWait{120000};
constexpr std::chrono::milliseconds kKeyWait{10000};

std::wstring Install() { return Environment(L"LAUNCHER_E2E_INSTALL"); }

// The player's settings as the game left them: manual quality, middle
// shadows, a key of another section that a save must keep.
constexpr char kPersonalSettings[] =
    "[Engine.Engine]\r\nGameName=Varnholt\r\n"
    "[WinDrv.WindowsClient]\r\nWindowedViewportX=1024\r\nWindowedViewportY=768\r\nVEDIOAUTOSET=False\r\n"
    "VEDIOAUTOSETLEVEL=3\r\nShadowQuality=3\r\nSURFACEDETAIL=3\r\n";

bool Checked(HWND button) { return SendTimeout(button, BM_GETCHECK) == BST_CHECKED; }

// One start of the launcher's copy in "temp" of the test's installation,
// closed at the end as the player closes it.
class Launcher : public RealLauncher {
 public:
  Launcher() : RealLauncher(Install()) {}

  // Presses Tab until the focus lies on `target`; false when it never does.
  bool TabTo(HWND target) {
    for (int press = 0; press < 40 && ThreadFocus(thread()) != target; ++press) {
      const HWND before = ThreadFocus(thread());
      PressKey(VK_TAB);
      if (!WaitUntil([&] { return ThreadFocus(thread()) != before; }, kKeyWait)) return false;
    }
    return ThreadFocus(thread()) == target;
  }

  bool FocusReaches(HWND target) { return WaitUntil([&] { return ThreadFocus(thread()) == target; }, kKeyWait); }
};

// The video page of an open settings dialog (inside its tab control).
HWND VideoPage(HWND settings) {
  const HWND tab = GetDlgItem(settings, IDC_SETTINGS_TAB);
  for (HWND page = GetWindow(tab, GW_CHILD); page != nullptr; page = GetWindow(page, GW_HWNDNEXT)) {
    if (GetDlgItem(page, IDC_VIDEO_SAVE) != nullptr) return page;
  }
  return nullptr;
}

std::wstring PersonalSettingsFile() { return Install() + L"System\\PersonalSetting.ini"; }

// The file's size and time of the last write, read without opening it: an
// open file would make the launcher's replacing save fail.
std::string Stamp(const std::wstring& file) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::string();
  return std::to_string(data.nFileSizeLow) + "/" + std::to_string(data.ftLastWriteTime.dwLowDateTime) + "/" +
         std::to_string(data.ftLastWriteTime.dwHighDateTime);
}

// True once the launcher has saved over the file as it was at `before`.
bool SavedSince(const std::string& before) {
  return WaitUntil([&] { return Stamp(PersonalSettingsFile()) != before; }, kKeyWait);
}

// The player's saved settings, read back as the game reads them. Just after
// a save the file may still be held by the launcher's move that put it in
// place (open for deletion, which a reader must share): read it again then.
std::int32_t SavedVideoValue(const wchar_t* key) {
  const std::wstring system = Install() + L"System\\";
  const std::wstring plain = system + L"keyboard_test_saved.ini";
  if (!WaitUntil([&] { return DecodeSettingsFile((system + L"PersonalSetting.ini").c_str(), plain.c_str()) ==
                              DecodeResult::Decoded; },
                 kKeyWait)) {
    ADD_FAILURE() << "the saved settings could not be read";
  }
  const std::int32_t value = ReadWindowsClientInt(key, -1, plain.c_str());
  DeleteFileW(plain.c_str());
  return value;
}

class LauncherKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Install().empty()) << "run through run_launcher_end_to_end.sh";
    ClipCursor(nullptr);
    // The faces the screen is judged by.
    ASSERT_NO_FATAL_FAILURE(UseResourceLibrary());
    WriteFileBytes(PersonalSettingsFile(), kPersonalSettings);
  }

  // Starts the launcher and opens its settings dialog with a click.
  void StartWithSettingsOpen() {
    ASSERT_TRUE(launcher_.StartIdle(kStartWait)) << "the launcher's window never showed";
    settings_ = launcher_.OpenSettings();
    ASSERT_NE(settings_, nullptr) << "the settings dialog did not open";
    video_ = VideoPage(settings_);
    ASSERT_NE(video_, nullptr);
  }

  Launcher launcher_;
  HWND settings_ = nullptr;
  HWND video_ = nullptr;
};

// Enter on a focused skinned button presses it: 保存 saves the edit and
// leaves the dialog open, 关闭 closes it, start-update starts the update.
TEST_F(LauncherKeyboardTest, EnterOnAFocusedSkinnedButtonPressesIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithSettingsOpen());
  Launcher& launcher = launcher_;
  const HWND settings = settings_;
  const HWND video = video_;

  // The player chooses low shadows with a click, Tabs to 保存 and presses
  // Enter: the choice is saved, the dialog stays.
  const HWND low = GetDlgItem(video, IDC_VIDEO_SHADOW_LOW);
  ASSERT_TRUE(launcher.Click(low));
  ASSERT_TRUE(WaitUntil([&] { return Checked(low); }, kKeyWait));
  const HWND save = GetDlgItem(video, IDC_VIDEO_SAVE);
  ASSERT_TRUE(launcher.TabTo(save)) << "Tab never reached 保存";
  const std::string before = Stamp(PersonalSettingsFile());
  PressKey(VK_RETURN);
  EXPECT_TRUE(SavedSince(before)) << "Enter on 保存 saved nothing";
  EXPECT_EQ(SavedVideoValue(L"ShadowQuality"), 2);
  EXPECT_TRUE(IsWindowVisible(settings)) << "Enter on 保存 closed the dialog";
  EXPECT_EQ(SavedVideoValue(L"SURFACEDETAIL"), 3);

  // 关闭 closes the dialog; the main window has the keys again.
  const HWND close = GetDlgItem(settings, IDC_SETTINGS_CLOSE);
  ASSERT_TRUE(launcher.TabTo(close)) << "Tab never reached 关闭";
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings) || !IsWindowVisible(settings); }, kKeyWait))
      << "Enter on 关闭 left the dialog open";
  ASSERT_TRUE(WaitUntil([&] { return GetAncestor(ThreadFocus(launcher.thread()), GA_ROOT) == launcher.mainWindow(); }))
      << "the main window did not get the keys back";

  // Start-update: the update starts (the button gives way to the updating
  // sign, or the launcher has already updated and started the game).
  const HWND startUpdate = launcher.Control(IDC_MAIN_START_UPDATE);
  ASSERT_TRUE(launcher.TabTo(startUpdate)) << "Tab never reached the start button";
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return launcher.Ended() || !IsWindowVisible(startUpdate); }, kKeyWait))
      << "Enter on the start button did not start the update";
}

// The arrows in a group of radio buttons of a settings page move the choice
// both ways and round at the ends; Tab leaves the group as one stop.
TEST_F(LauncherKeyboardTest, ArrowsMoveTheChoiceWithinARadioGroupBothWaysAndRound) {
  ASSERT_NO_FATAL_FAILURE(StartWithSettingsOpen());
  Launcher& launcher = launcher_;
  const HWND video = video_;
  const HWND high = GetDlgItem(video, IDC_VIDEO_SHADOW_HIGH);
  const HWND medium = GetDlgItem(video, IDC_VIDEO_SHADOW_MEDIUM);
  const HWND low = GetDlgItem(video, IDC_VIDEO_SHADOW_LOW);
  ASSERT_TRUE(Checked(medium)) << "the stored shadow quality is not shown";
  // Tab reaches the group at its chosen button.
  ASSERT_TRUE(launcher.TabTo(medium)) << "Tab never reached the shadow group";

  const struct {
    const char* key;
    WORD vk;
    HWND to;
  } moves[] = {
      {"Left", VK_LEFT, high},           {"Up from the first, round", VK_UP, low}, {"Up", VK_UP, medium},
      {"Right", VK_RIGHT, low},          {"Down from the last, round", VK_DOWN, high},
      {"Left from the first, round", VK_LEFT, low},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.key);
    PressKey(move.vk);
    EXPECT_TRUE(launcher.FocusReaches(move.to)) << "the focus is on " << ThreadFocus(launcher.thread());
    EXPECT_TRUE(WaitUntil([&] { return Checked(move.to); }, kKeyWait));
    for (HWND other : {high, medium, low}) {
      if (other != move.to) {
        EXPECT_FALSE(Checked(other));
      }
    }
  }

  // Tab goes on to the next group's stop, Shift+Tab back to the chosen one.
  PressKey(VK_TAB);
  EXPECT_TRUE(launcher.FocusReaches(GetDlgItem(video, IDC_VIDEO_LIGHT_ON)) ||
              launcher.FocusReaches(GetDlgItem(video, IDC_VIDEO_LIGHT_OFF)))
      << "the focus is on " << ThreadFocus(launcher.thread());
  PressKeyWith(VK_SHIFT, VK_TAB);
  EXPECT_TRUE(launcher.FocusReaches(low));

  // The choice is the page's value: 保存 saves it.
  ASSERT_TRUE(launcher.TabTo(GetDlgItem(video, IDC_VIDEO_SAVE)));
  const std::string before = Stamp(PersonalSettingsFile());
  PressKey(VK_SPACE);
  ASSERT_TRUE(SavedSince(before)) << "保存 saved nothing";
  EXPECT_EQ(SavedVideoValue(L"ShadowQuality"), 2);
}

// How the frame comes back to the player: activated as a click on its
// taskbar button does, or restored after a minimise in each way.
struct Return {
  const char* way;
  bool minimiseFirst;
  void (*bringBack)(HWND frame);
};
const Return kReturns[] = {
    {"SetForegroundWindow on the frame", false, [](HWND frame) { SetForegroundWindow(frame); }},
    {"minimise, system menu restore", true,
     [](HWND frame) { SendTimeout(frame, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"minimise, ShowWindow restore", true, [](HWND frame) { ShowWindow(frame, SW_RESTORE); }},
    {"minimise, ShowWindow show normal", true, [](HWND frame) { ShowWindow(frame, SW_SHOWNORMAL); }},
    {"SetForegroundWindow on the frame again", false, [](HWND frame) { SetForegroundWindow(frame); }},
};

// With the settings dialog open, after every activation and restore: the
// frame lies below the main window and the dialog, what lies on the screen
// is theirs, the dialog lies in front of the main window (also where a
// main-window control lies under it) and has the keys; all that for half a
// second on end, since Wine moved the main window over the dialog a while
// after an activation without telling the launcher. The X screen shows the
// main window's minimise button, not the frame's picture over it.
TEST_F(LauncherKeyboardTest, TheWindowsKeepTheirOrderAfterEveryActivationAndRestore) {
  ASSERT_NO_FATAL_FAILURE(StartWithSettingsOpen());
  Launcher& launcher = launcher_;
  const HWND frame = launcher.frame();
  const HWND main = launcher.mainWindow();
  const HWND settings = settings_;
  // A button of the main window that the dialog does not cover, and one of
  // the dialog's.
  const HWND minimise = launcher.Control(IDC_MAIN_MINIMISE);
  const HWND close = GetDlgItem(settings, IDC_SETTINGS_CLOSE);
  RECT dialogPlace = {};
  GetWindowRect(settings, &dialogPlace);
  POINT minimiseCentre = CentreOf(minimise);
  RECT minimisePlace = {};
  GetWindowRect(minimise, &minimisePlace);
  ASSERT_FALSE(PtInRect(&dialogPlace, minimiseCentre)) << "the dialog covers the minimise button";
  // A point of the dialog under which a control of the main window lies.
  POINT overlapped = {};
  bool overlapFound = false;
  for (HWND child = GetWindow(main, GW_CHILD); child != nullptr && !overlapFound; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT place = {};
    RECT shared = {};
    GetWindowRect(child, &place);
    if (IsWindowVisible(child) && IntersectRect(&shared, &place, &dialogPlace) && shared.right - shared.left > 4 &&
        shared.bottom - shared.top > 4) {
      overlapped = POINT{(shared.left + shared.right) / 2, (shared.top + shared.bottom) / 2};
      overlapFound = true;
    }
  }
  ASSERT_TRUE(overlapFound) << "no control of the main window lies under the dialog";
  MoveMouseTo(POINT{5, 5});

  // Before an activation, another program's window comes to the front.
  RECT outer = {};
  GetWindowRect(frame, &outer);
  const HWND elsewhere = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, outer.left,
                                         outer.bottom + 20, 100, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  for (const Return& back : kReturns) {
    SCOPED_TRACE(back.way);
    if (!back.minimiseFirst) {
      SetForegroundWindow(elsewhere);
      ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == elsewhere; })) << "no other window came to the front";
    } else {
      SendTimeout(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      ASSERT_TRUE(WaitUntil([&] { return IsIconic(frame) && !IsWindowVisible(main) && !IsWindowVisible(settings); }))
          << "the launcher did not go to the taskbar";
    }
    back.bringBack(frame);
    auto inOrder = [&] {
      return !IsIconic(frame) && IsWindowVisible(main) && IsWindowVisible(settings) && classlib::InFrontOf(main, frame) &&
             classlib::InFrontOf(settings, frame) && GetAncestor(WindowFromPoint(minimiseCentre), GA_ROOT) == main &&
             WindowFromPoint(CentreOf(close)) == close && ThreadActiveWindow(launcher.thread()) == settings &&
             classlib::InFrontOf(settings, main) && GetAncestor(WindowFromPoint(overlapped), GA_ROOT) == settings;
    };
    // Settled: the order holds at every look for half a second on end.
    const bool settled = WaitUntilSteady(inOrder);
    EXPECT_TRUE(settled) << "main above frame " << classlib::InFrontOf(main, frame) << ", dialog above main "
                         << classlib::InFrontOf(settings, main) << ", dialog over the main window's control "
                         << (GetAncestor(WindowFromPoint(overlapped), GA_ROOT) == settings) << ", minimise button shown "
                         << (GetAncestor(WindowFromPoint(minimiseCentre), GA_ROOT) == main) << ", 关闭 shown "
                         << (WindowFromPoint(CentreOf(close)) == close) << ", active " << ThreadActiveWindow(launcher.thread())
                         << " (dialog " << settings << ", main " << main << ", frame " << frame
                         << "), at the minimise button " << WindowFromPoint(minimiseCentre) << ", foreground "
                         << GetForegroundWindow() << "; from the front:" << ScreenOrder();
    EXPECT_TRUE(GetAncestor(ThreadFocus(launcher.thread()), GA_ROOT) == settings) << "the keys are not in the dialog";
    // A key the player presses now goes to the dialog: Tab moves its focus on
    // within it.
    EXPECT_TRUE(launcher.TabMovesFocusWithin(settings, kKeyWait))
        << "Tab did not move the focus within the dialog";
    const bool mainShown = WaitUntil([&] { return FaceShownAt(IDB_MINIMISE_NORMAL, minimisePlace) > 0.9; }, kKeyWait);
    EXPECT_TRUE(mainShown) << "the frame's picture lies over the main window on the screen";
    if (!settled || !mainShown) {
      SaveScreenshotPng(CaptureXScreen(outer), L"launcher_keyboard_order_failed.png");
    }
  }
  DestroyWindow(elsewhere);

  // The dialog's 关闭 closes it; the main window is in front again.
  ASSERT_TRUE(launcher.Click(close));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(settings) || !IsWindowVisible(settings); }));
  EXPECT_TRUE(WaitUntil([&] { return WindowFromPoint(minimiseCentre) == minimise; }));
  EXPECT_FALSE(launcher.Ended());
}

}  // namespace
