// The launcher's ways out, on its frame and main window run as the start-up
// runs them and driven from outside: the close buttons and WM_CLOSE end the
// frame's modal run with 2 (and stop the background downloader), and so
// does Alt+F4 wherever the focus is; a close while the game settings dialog
// is open ends both; a close while a file is being replaced hides the
// launcher at once but ends it only once the file is done, answering sent
// messages meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "auto_update_dlg.h"
#include "back_downloader.h"
#include "file_bytes.h"
#include "file_replace_guard.h"
#include "game_settings_dialog.h"
#include "launcher_message_box.h"
#include "player_input.h"
#include "resource_ids.h"
#include "server_tree.h"
#include "temp_dir.h"
#include "update_control.h"
#include "update_status.h"
#include "window_test_support.h"

namespace {

MainWindowOptions g_options;

classlib::Dialog* MakeMainWindow(CTransparentDlg& frame) { return new CAutoUpdateDlg(frame.Handle(), g_options); }

std::int32_t NoPing(const char*) { return -1; }
std::int32_t AnswerOk(const std::wstring&, std::int32_t) { return 1; }

class MainWindowClosingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseResourceLibrary();
    SetLauncherMessageBoxHook(&AnswerOk);
    UpdateControl::GetInstance()->SetStatus(kStatusChecking);
    g_options = MainWindowOptions();
    g_options.installRoot = dir_.path();
    g_options.refreshZoneList = false;
    g_options.ping = &NoPing;
  }
  void TearDown() override { SetLauncherMessageBoxHook(nullptr); }

  TempDir dir_{L"closing"};
};

TEST_F(MainWindowClosingTest, AClosingDuringAnUnpackHidesTheLauncherAndEndsItOnceTheUnpackIsDone) {
  LauncherRun run;
  ASSERT_TRUE(run.Start(&MakeMainWindow));
  const HWND main = run.mainWindow();
  const HWND frame = run.frame();
  // An update worker's unpack under way. This test comes first: the
  // launcher's closing shuts the process-wide gate for good.
  FileReplaceGuard& replaces = UpdateControl::GetInstance()->fileReplaces();
  ASSERT_TRUE(replaces.Begin(FileReplaceGuard::Step::Unpack));

  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return replaces.closing(); })) << "the closing never began";
  EXPECT_FALSE(IsWindowVisible(frame)) << "the launcher stayed on the screen";
  EXPECT_FALSE(IsWindowVisible(main));
  // Still waiting for the unpack, yet answering what other threads send to
  // its windows (a probe's repaint request, say).
  EXPECT_FALSE(run.EndsWithin(std::chrono::milliseconds(1000)));
  DWORD_PTR answer = 0;
  EXPECT_NE(0, SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer));
  EXPECT_FALSE(replaces.Begin(FileReplaceGuard::Step::Unpack)) << "no unpack may begin during the closing";

  replaces.End(FileReplaceGuard::Step::Unpack);
  ASSERT_TRUE(run.EndsWithin());
  EXPECT_EQ(2, run.result());
}

TEST_F(MainWindowClosingTest, TheCloseButtonsAndWmCloseEndTheFrameWithTwo) {
  // A background download waiting to begin: the closing stops it.
  UpdateControl& control = *UpdateControl::GetInstance();
  auto* background = new BackDownloader(control, nullptr, dir_.path());
  background->startDelayMs = 600000;
  control.StartBackDownloader(background);

  const struct {
    const char* way;
    UINT message;
    WPARAM wParam;
  } ways[] = {
      {"stop button", WM_COMMAND, MAKEWPARAM(IDC_MAIN_STOP, BN_CLICKED)},
      {"close button", WM_COMMAND, MAKEWPARAM(IDC_MAIN_CLOSE, BN_CLICKED)},
      {"WM_CLOSE", WM_CLOSE, 0},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    control.SetStatus(kStatusChecking);
    LauncherRun run;
    ASSERT_TRUE(run.Start(&MakeMainWindow));
    const HWND main = run.mainWindow();
    const LPARAM button = way.message == WM_COMMAND ? reinterpret_cast<LPARAM>(GetDlgItem(main, LOWORD(way.wParam))) : 0;
    PostMessageW(main, way.message, way.wParam, button);
    ASSERT_TRUE(run.EndsWithin());
    EXPECT_EQ(2, run.result());
    // The closing's last stop request.
    EXPECT_EQ(kStatusSucceeded, control.GetStatus());
    EXPECT_TRUE(control.WaitForBackDownloaderEnd(static_cast<std::uint32_t>(kWindowWait.count())));
  }
}

TEST_F(MainWindowClosingTest, AClosingWhileTheSettingsDialogIsOpenEndsBoth) {
  LauncherRun run;
  ASSERT_TRUE(run.Start(&MakeMainWindow));
  const HWND main = run.mainWindow();
  const HWND settings = OpenSettingsDialog(main);
  ASSERT_NE(settings, nullptr) << "the settings dialog did not open";

  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(run.EndsWithin());
  EXPECT_EQ(2, run.result());
  EXPECT_FALSE(IsWindow(settings));
  EXPECT_EQ(nullptr, g_gameSettingsDialog);
}


// Alt+F4 closes the launcher through its closing steps wherever the focus is
// in its windows; the server tree, which holds the focus once a player has
// picked a server, keeps its system keys to itself.
TEST_F(MainWindowClosingTest, AltF4ClosesTheLauncherWhereverTheFocusIs) {
  WriteFileBytes(dir_ / L"zone_info.xml",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ServerSection><ZoneList><Zone id=\"1\" name=\"z\">"
                 "<Server id=\"1\" name=\"Aster\"><UpdateServerId>1</UpdateServerId><Ip>10.0.0.1</Ip>"
                 "<Port>7000</Port></Server><Server id=\"2\" name=\"Birch\"><UpdateServerId>1</UpdateServerId>"
                 "<Ip>10.0.0.2</Ip><Port>7000</Port></Server></Zone></ZoneList></ServerSection>\n");
  UpdateControl& control = *UpdateControl::GetInstance();
  enum class Focus { TreeAfterAClick, StartButton, CloseButton, Frame };
  const struct {
    const char* where;
    Focus focus;
  } places[] = {
      {"server tree after a click on a row", Focus::TreeAfterAClick},
      {"start button", Focus::StartButton},
      {"close button", Focus::CloseButton},
      {"frame", Focus::Frame},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    control.SetStatus(kStatusChecking);
    LauncherRun run;
    ASSERT_TRUE(run.Start(&MakeMainWindow));
    const HWND main = run.mainWindow();
    const HWND frame = run.frame();
    HWND expected = nullptr;
    switch (place.focus) {
      case Focus::TreeAfterAClick: {
        RECT row = {};
        OnWindowThread(main, [&] {
          RvServerTree& tree = g_mainWindow->serverTree();
          expected = tree.Handle();
          HTREEITEM second = tree.GetNextVisibleItem(tree.GetFirstVisibleItem());
          if (second != nullptr) tree.GetItemRect(second, &row, false);
        });
        ASSERT_GT(row.bottom, row.top) << "no second row";
        ASSERT_TRUE(MoveMouseTo(OnScreen(expected, 20, (row.top + row.bottom) / 2)));
        PressLeft();
        ReleaseLeft();
        break;
      }
      case Focus::StartButton:
      case Focus::CloseButton:
        expected = GetDlgItem(main, place.focus == Focus::StartButton ? IDC_MAIN_START_UPDATE : IDC_MAIN_CLOSE);
        OnWindowThread(main, [expected] { SetFocus(expected); });
        break;
      case Focus::Frame:
        // The frame passes the focus on to the main window's controls.
        OnWindowThread(main, [frame] { SetFocus(frame); });
        break;
    }
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    ASSERT_TRUE(WaitUntil([&] {
      GetGUIThreadInfo(run.threadId(), &thread);
      return thread.hwndFocus != nullptr && (expected == nullptr || thread.hwndFocus == expected) &&
             GetAncestor(GetForegroundWindow(), GA_ROOT) == GetAncestor(thread.hwndFocus, GA_ROOT);
    })) << "focus " << thread.hwndFocus << ", foreground " << GetForegroundWindow();

    PressKeyWith(VK_MENU, VK_F4);
    ASSERT_TRUE(run.EndsWithin()) << "Alt+F4 left the launcher open";
    EXPECT_EQ(2, run.result());
    // The closing's last stop request.
    EXPECT_EQ(kStatusSucceeded, control.GetStatus());
  }
}

}  // namespace
