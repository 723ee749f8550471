// The layered frame with a plain colour-keyed main window of template 9,
// run modally on a UI thread of its own and driven from the test thread with
// messages and real input, as a player would.
#include <gtest/gtest.h>

#include <string>

#include "control_container.h"
#include "launcher_message_box.h"
#include "screen_capture.h"
#include "player_input.h"
#include "x_screenshot.h"
#include "transparent_dlg.h"
#include "window_test_support.h"

namespace {

// The main window of these tests: template 9 with its key-colour background
// and no controls of its own; the test ends the frame through it. Like the
// launcher's, Enter and Esc do not end it.
class PlainMainWindow : public CControlContainer {
 public:
  PlainMainWindow() : CControlContainer(9, nullptr) {}

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kEndFrameMessage) {
      g_frameDialog->EndDialog(static_cast<INT_PTR>(wParam));
      return 0;
    }
    return CControlContainer::WindowProc(message, wParam, lParam);
  }
  void OnFinalMessage() override { delete this; }
};

classlib::Dialog* MakePlainMainWindow(CTransparentDlg&) { return new PlainMainWindow; }

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

void ExpectMainWindowInPlace(HWND frame, HWND main) {
  const RECT outer = WindowRect(frame);
  const RECT inner = WindowRect(main);
  EXPECT_EQ(inner.left, outer.left + 10);
  EXPECT_EQ(inner.top, outer.top + 20);
  EXPECT_EQ(inner.right, outer.right - 10);
  EXPECT_EQ(inner.bottom, outer.bottom - 10);
}

bool IsNavy(COLORREF colour) {
  return GetBValue(colour) > GetRValue(colour) && GetBValue(colour) >= 20 && GetRValue(colour) < 80 &&
         GetGValue(colour) < 90;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { UseResourceLibrary(); }
  FrameRun run_;
};

TEST_F(FrameTest, ShowsThePictureAsALayeredWindowWithTheMainWindowInside) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  const HWND main = run_.mainWindow();
  EXPECT_EQ(GetWindowLongPtrW(frame, GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_NE(GetWindowLongPtrW(frame, GWL_STYLE) & WS_MINIMIZEBOX, 0);
  EXPECT_NE(GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_NE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  EXPECT_EQ(GetWindow(main, GW_OWNER), frame);
  EXPECT_TRUE(IsWindowVisible(main));
  ExpectMainWindowInPlace(frame, main);
  EXPECT_EQ(SendMessageW(frame, WM_QUERYDRAGICON, 0, 0), SendMessageW(frame, WM_GETICON, ICON_BIG, 0));

  // The picture is on the screen: its navy body above the main window and
  // beside it, its corners see-through.
  const RECT outer = WindowRect(frame);
  const Picture shot = CaptureXScreen(outer);
  ASSERT_EQ(shot.width, CTransparentDlg::kPictureWidth);
  SaveScreenshotPng(shot, L"frame_plain_main_window.png");
  EXPECT_TRUE(IsNavy(shot.At(300, 17))) << std::hex << shot.At(300, 17);
  EXPECT_TRUE(IsNavy(shot.At(300, 9))) << std::hex << shot.At(300, 9);
  EXPECT_EQ(shot.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(run_.End(3), 3);
}

TEST_F(FrameTest, EnterEscAndCloseLeaveItOpen) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  SetForegroundWindow(frame);
  SetFocus(frame);
  PressKey(VK_RETURN);
  PressKey(VK_ESCAPE);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  SendMessageW(frame, WM_CLOSE, 0, 0);
  // Let the posted keys run through the modal loop.
  Sleep(200);
  SendMessageW(frame, WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_TRUE(IsWindowVisible(frame));
  EXPECT_TRUE(IsWindowVisible(run_.mainWindow()));
  EXPECT_EQ(run_.End(7), 7);
}

TEST_F(FrameTest, EveryPointOfTheFrameDragsIt) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const RECT outer = WindowRect(run_.frame());
  for (POINT p : {POINT{outer.left + 500, outer.top + 8}, POINT{outer.left + 3, outer.top + 300},
                  POINT{outer.left + 560, outer.top + 600}}) {
    EXPECT_EQ(SendMessageW(run_.frame(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCAPTION);
  }
  run_.End(0);
}

TEST_F(FrameTest, AMoveKeepsTheMainWindowInPlace) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  SetWindowPos(frame, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ExpectMainWindowInPlace(frame, run_.mainWindow());
  EXPECT_EQ(WindowRect(frame).left, 40);

  // A drag with the mouse on the frame's top edge, above the main window.
  const RECT before = WindowRect(frame);
  SetForegroundWindow(frame);
  MoveMouseTo(POINT{before.left + 500, before.top + 10});
  PressLeft();
  for (int step = 1; step <= 10; ++step) MoveMouseTo(POINT{before.left + 500 + step * 6, before.top + 10 + step * 4});
  ReleaseLeft();
  EXPECT_TRUE(WaitUntil([&] { return WindowRect(frame).left == before.left + 60; }))
      << WindowRect(frame).left;
  EXPECT_EQ(WindowRect(frame).top, before.top + 40);
  // The main window follows the frame's last move a moment later.
  const HWND main = run_.mainWindow();
  EXPECT_TRUE(WaitUntil([&] {
    return WindowRect(main).left == WindowRect(frame).left + 10 && WindowRect(main).top == WindowRect(frame).top + 20;
  }));
  ExpectMainWindowInPlace(frame, main);
  run_.End(0);
}

TEST_F(FrameTest, MinimiseAndRestoreThroughTheSystemMenuCommands) {
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow));
  const HWND frame = run_.frame();
  const HWND main = run_.mainWindow();
  const RECT before = WindowRect(frame);
  SendMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(frame));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
  SendMessageW(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
  const RECT after = WindowRect(frame);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  ExpectMainWindowInPlace(frame, main);
  run_.End(0);
}

std::wstring g_boxText;
std::int32_t RecordBox(const std::wstring& text, std::int32_t) {
  g_boxText = text;
  return 1;
}

// Without the picture the frame says so and stays a plain dialog; a later
// paint must not end the launcher through the fatal-error path.
TEST_F(FrameTest, WithoutThePictureItSaysSoAndRepaintsWithoutEnding) {
  UseProgramResources();
  SetLauncherMessageBoxHook(&RecordBox);
  g_boxText.clear();
  ASSERT_TRUE(run_.Start(&MakePlainMainWindow, false));
  EXPECT_EQ(g_boxText, L"应用程序初始化失败.");
  const HWND frame = run_.frame();
  EXPECT_EQ(GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  SendMessageW(frame, WM_PAINT, 0, 0);
  EXPECT_TRUE(IsWindow(frame));
  EXPECT_EQ(run_.End(4), 4);
  SetLauncherMessageBoxHook(nullptr);
}

}  // namespace
