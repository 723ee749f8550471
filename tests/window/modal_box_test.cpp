// The launcher's own boxes and its keyboard, on the frame and the real main
// window run as the start-up runs them, with the real skinned box, driven as
// a player drives them: real mouse and key input, and close requests sent
// from outside. The update run of these tests fails at once with status 3
// ("当前版本未开启"), so the status poll shows its box on the UI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "auto_update_dlg.h"
#include "auto_updater.h"
#include "classlib/resource_module.h"
#include "classlib/window_family.h"
#include "file_bytes.h"
#include "launcher_message_box.h"
#include "player_input.h"
#include "resource_ids.h"
#include "screen_capture.h"
#include "temp_dir.h"
#include "update_control.h"
#include "update_status.h"
#include "window_test_support.h"
#include "x_screenshot.h"

namespace {

MainWindowOptions g_options;

classlib::Dialog* MakeMainWindow(CTransparentDlg& frame) { return new CAutoUpdateDlg(frame.Handle(), g_options); }

std::int32_t NoPing(const char*) { return -1; }

std::atomic<int> g_runsStarted{0};

// An update run that ends at once: the version is not open.
class NotOpenRun : public AutoUpdater {
 public:
  NotOpenRun(UpdateControl& control, const std::vector<std::uint16_t>& ids)
      : AutoUpdater(control, ids, L"C:\\"), control_(control) {}
  ~NotOpenRun() override { WaitForEnd(); }
  void Run() override {
    ++g_runsStarted;
    control_.SetStatus(kStatusVersionNotOpen);
  }

 private:
  UpdateControl& control_;
};

AutoUpdater* MakeNotOpenRun(UpdateControl& control, const std::vector<std::uint16_t>& ids) {
  return new NotOpenRun(control, ids);
}

// One zone with server "Aster", used last, so it is selected at start.
constexpr char kZoneList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ServerSection><ZoneList>\n<Zone id=\"1\" name=\"zone1\">\n"
    "<Server id=\"11\" name=\"Aster\"><UpdateServerId>1</UpdateServerId><Ip>10.0.0.21</Ip><Port>7000</Port>"
    "<DumpServerIP>dump</DumpServerIP><DumpServerPort>21</DumpServerPort><DumpCurrentDir>/d</DumpCurrentDir>"
    "</Server>\n</Zone>\n</ZoneList></ServerSection>\n";

constexpr wchar_t kBoxTitle[] = L"消息";
constexpr std::chrono::milliseconds kCloseWait{5000};

// The visible boxes of the launcher's UI thread.
std::vector<HWND> ShownBoxes(DWORD thread) {
  std::vector<HWND> boxes;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t text[16] = {};
        GetWindowTextW(window, text, 16);
        if (IsWindowVisible(window) && lstrcmpW(text, kBoxTitle) == 0) {
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&boxes));
  return boxes;
}

HWND FocusOf(DWORD thread) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

void Click(HWND window, std::int32_t x, std::int32_t y) {
  ASSERT_TRUE(MoveMouseOnto(window, x, y));
  PressLeft();
  ReleaseLeft();
}

void ClickCentreOf(HWND control) {
  RECT rect = {};
  GetClientRect(control, &rect);
  Click(control, rect.right / 2, rect.bottom / 2);
}

// A click on a button of a box, once the click is known to reach it: no
// window of the launcher lies over the box.
void ClickBoxButton(HWND box, int id) {
  const HWND button = GetDlgItem(box, id);
  ASSERT_TRUE(WaitUntilClickReaches(button)) << "a window lies over the box's button " << id;
  ClickCentreOf(button);
}

class ModalBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseResourceLibrary();
    // The mouse may go anywhere, whatever an earlier program left.
    ClipCursor(nullptr);
    SetLauncherMessageBoxHook(nullptr);
    UpdateControl::GetInstance()->SetRunFactory(&MakeNotOpenRun);
    UpdateControl::GetInstance()->SetStatus(kStatusChecking);
    g_runsStarted = 0;
    g_options = MainWindowOptions();
    g_options.installRoot = dir_.path();
    g_options.refreshZoneList = false;
    g_options.ping = &NoPing;
    WriteFileBytes(dir_ / L"zone_info.xml", kZoneList);
    const std::wstring ini = dir_ / L"local.ini";
    WritePrivateProfileStringW(L"ServerSection", L"LastZoneId", L"1", ini.c_str());
    WritePrivateProfileStringW(L"ServerSection", L"LastServerId", L"11", ini.c_str());
  }

  // Starts the launcher and presses its start button as a click does; the
  // failed run's box, once it is up.
  HWND StartAndFailAnUpdate(LauncherRun& run) {
    if (!run.Start(&MakeMainWindow)) return nullptr;
    const HWND main = run.mainWindow();
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_MAIN_START_UPDATE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_MAIN_START_UPDATE)));
    return WaitForBox(run);
  }
  static HWND WaitForBox(const LauncherRun& run) {
    HWND box = nullptr;
    WaitUntil([&] {
      box = FindThreadDialog(run.threadId(), kBoxTitle);
      return box != nullptr;
    });
    // One round trip: the box's set-up has run to its end.
    if (box != nullptr) SendMessageW(box, WM_NULL, 0, 0);
    return box;
  }

  TempDir dir_{L"modal_box"};
};

TEST_F(ModalBoxTest, AFailedUpdatesBoxLiesAboveTheMainWindowWhichTakesNoInputMeanwhile) {
  LauncherRun run;
  ASSERT_TRUE(run.Start(&MakeMainWindow));
  const HWND main = run.mainWindow();
  const HWND frame = run.frame();
  // The player presses the start button.
  ClickCentreOf(GetDlgItem(main, IDC_MAIN_START_UPDATE));
  const HWND box = WaitForBox(run);
  ASSERT_NE(box, nullptr) << "the failed update showed no box";
  EXPECT_EQ(g_runsStarted.load(), 1);
  EXPECT_EQ(GetWindow(box, GW_OWNER), main);
  EXPECT_TRUE(classlib::InFrontOf(box, main));
  EXPECT_FALSE(IsWindowEnabled(main));
  EXPECT_FALSE(IsWindowEnabled(frame));

  // On the screen the box shows its own picture, not the main window's or
  // the frame's, and not black: its background bitmap where no control lies.
  // On the screen the box shows its own picture where no control lies, not
  // the main window's. (Wine's screen; the X screen shows such a shaped box
  // black while the launcher's windows are up, with or without an owner:
  // the X picture is kept for people to look at.)
  RECT place = {};
  GetWindowRect(box, &place);
  HBITMAP background = LoadBitmapW(classlib::ResourceModule(), MAKEINTRESOURCEW(IDB_MESSAGE_BOX_BACKGROUND));
  ASSERT_NE(background, nullptr);
  const Picture skin = ReadBitmap(background);
  DeleteObject(background);
  std::vector<POINT> probes;
  for (std::int32_t y = 32; y < 56; y += 4) {
    for (std::int32_t x = 10; x < skin.width - 10; x += 7) {
      if (skin.At(x, y) != RGB(0, 255, 0)) probes.push_back(POINT{x, y});  // not cut away
    }
  }
  ASSERT_FALSE(probes.empty());
  auto showsTheBox = [&] {
    const Picture shot = CaptureScreenRect(place);
    if (shot.width != skin.width || shot.height != skin.height) return false;
    for (const POINT& probe : probes) {
      if (shot.At(probe.x, probe.y) != skin.At(probe.x, probe.y)) return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitUntil(showsTheBox)) << "the box is not in front on the screen";
  SaveScreenshotPng(CaptureScreenRect(place), L"modal_box_over_main_window.png");
  SaveScreenshotPng(CaptureXScreen(place), L"modal_box_over_main_window_x.png");

  // The player clicks the main window's close button, then the start button
  // again: neither does anything while the box is up.
  ClickCentreOf(GetDlgItem(main, IDC_MAIN_CLOSE));
  ClickCentreOf(GetDlgItem(main, IDC_MAIN_START_UPDATE));
  EXPECT_FALSE(run.EndsWithin(std::chrono::milliseconds(1000))) << "the launcher closed behind its box";
  EXPECT_EQ(ShownBoxes(run.threadId()), std::vector<HWND>{box});
  EXPECT_EQ(g_runsStarted.load(), 1);

  // The windows behind repaint while the box is up (as when the box is
  // dragged over them): they stay behind it. The box's OK gives them back.
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  ClickBoxButton(box, IDC_MESSAGE_BOX_OK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) && IsWindowEnabled(frame); }));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(GetDlgItem(main, IDC_MAIN_START_UPDATE)) != FALSE; }));
  EXPECT_FALSE(run.EndsWithin(std::chrono::milliseconds(200))) << "the launcher ended with its box";
}

TEST_F(ModalBoxTest, ACloseRequestDuringTheBoxEndsTheBoxAndThenTheLauncher) {
  const struct {
    const char* way;
    bool toFrame;
    UINT message;
    WPARAM wParam;
  } ways[] = {
      {"WM_CLOSE to the main window", false, WM_CLOSE, 0},
      {"the taskbar's close of the frame", true, WM_SYSCOMMAND, SC_CLOSE},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    UpdateControl::GetInstance()->SetStatus(kStatusChecking);
    LauncherRun run;
    const HWND box = StartAndFailAnUpdate(run);
    ASSERT_NE(box, nullptr);
    PostMessageW(way.toFrame ? run.frame() : run.mainWindow(), way.message, way.wParam, 0);
    ASSERT_TRUE(run.EndsWithin(kCloseWait)) << "the launcher did not end";
    EXPECT_EQ(run.result(), 2);
    EXPECT_FALSE(IsWindow(box));
    // The closing's last stop request.
    EXPECT_EQ(UpdateControl::GetInstance()->GetStatus(), kStatusSucceeded);
  }
}

// Presses Tab until the focus lies on `target`; the tab stops passed on the
// way. Empty when the focus stopped moving or never got there.
std::vector<HWND> TabTo(DWORD thread, HWND target) {
  std::vector<HWND> passed;
  for (int press = 0; press < 24; ++press) {
    const HWND before = FocusOf(thread);
    PressKey(VK_TAB);
    if (!WaitUntil([&] { return FocusOf(thread) != before; }, std::chrono::milliseconds(5000))) return {};
    const HWND now = FocusOf(thread);
    passed.push_back(now);
    if (now == target) return passed;
  }
  return {};
}

TEST_F(ModalBoxTest, TabReachesTheStartButtonSpaceStartsTheUpdateAndAltF4Closes) {
  LauncherRun run;
  ASSERT_TRUE(run.Start(&MakeMainWindow));
  const HWND main = run.mainWindow();
  const HWND frame = run.frame();
  const DWORD thread = run.threadId();
  const HWND startUpdate = GetDlgItem(main, IDC_MAIN_START_UPDATE);

  // The player comes from another window and clicks the frame's picture
  // above the main window: the keys go to the main window's controls from
  // then on. The focus already lies on one of them when the launcher comes
  // up, so only the launcher's return to the foreground shows that the
  // click has been handled; a click still on its way moves the focus while
  // Tab is pressed below.
  RECT outer = {};
  GetWindowRect(frame, &outer);
  const HWND elsewhere = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, outer.left,
                                         outer.bottom + 20, 100, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  SetForegroundWindow(elsewhere);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == elsewhere; })) << "no other window came to the front";
  ASSERT_TRUE(MoveMouseTo(POINT{outer.left + 500, outer.top + 10}));
  PressLeft();
  ReleaseLeft();
  ASSERT_TRUE(WaitUntil([&] {
    const HWND front = GetForegroundWindow();
    const HWND focus = FocusOf(thread);
    return (front == frame || front == main) && focus != nullptr && GetParent(focus) == main;
  })) << "the focus never reached the main window's controls";
  DestroyWindow(elsewhere);

  // Tab goes round the tab stops and comes back to the start button;
  // Shift+Tab goes back one.
  if (FocusOf(thread) != startUpdate) {
    ASSERT_FALSE(TabTo(thread, startUpdate).empty()) << "Tab never reached the start button";
  }
  const std::vector<HWND> round = TabTo(thread, startUpdate);
  ASSERT_GE(round.size(), 3u) << "Tab did not go round the main window's tab stops";
  EXPECT_NE(std::find(round.begin(), round.end(), GetDlgItem(main, IDC_MAIN_CLOSE)), round.end());
  EXPECT_NE(std::find(round.begin(), round.end(), g_mainWindow->serverTree().Handle()), round.end())
      << "the server tree inside its scroll frame";
  const HWND beforeStart = round[round.size() - 2];
  PressKeyWith(VK_SHIFT, VK_TAB);
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(thread) == beforeStart; }, std::chrono::milliseconds(5000)));
  PressKey(VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(thread) == startUpdate; }, std::chrono::milliseconds(5000)));

  // Esc leaves the launcher as it is.
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(run.EndsWithin(std::chrono::milliseconds(500)));
  EXPECT_EQ(g_runsStarted.load(), 0);

  // Space presses the start button: the update starts (and fails); the
  // box's OK by Enter. Enter on the start button presses it too.
  PressKey(VK_SPACE);
  HWND box = WaitForBox(run);
  ASSERT_NE(box, nullptr) << "Space did not start the update";
  EXPECT_EQ(g_runsStarted.load(), 1);
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) && IsWindowVisible(startUpdate); }));
  if (FocusOf(thread) != startUpdate) {
    ASSERT_FALSE(TabTo(thread, startUpdate).empty()) << "Tab never reached the start button again";
  }
  PressKey(VK_RETURN);
  box = WaitForBox(run);
  ASSERT_NE(box, nullptr) << "Enter did not start the update";
  EXPECT_EQ(g_runsStarted.load(), 2);

  // Alt+F4 on the box closes the box alone; on the main window, the
  // launcher, through its closing steps.
  PressKeyWith(VK_MENU, VK_F4);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  EXPECT_FALSE(run.EndsWithin(std::chrono::milliseconds(500)));
  ASSERT_TRUE(WaitUntil([&] {
    const HWND focus = FocusOf(thread);
    return IsWindowEnabled(main) && focus != nullptr && GetAncestor(focus, GA_ROOT) == main;
  }));
  PressKeyWith(VK_MENU, VK_F4);
  ASSERT_TRUE(run.EndsWithin(kCloseWait)) << "Alt+F4 did not close the launcher";
  EXPECT_EQ(run.result(), 2);
  EXPECT_EQ(UpdateControl::GetInstance()->GetStatus(), kStatusSucceeded);
}

}  // namespace
