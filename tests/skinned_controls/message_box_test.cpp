// The skinned message box: its modes and results driven with real input,
// its shape, its owner on the UI thread and on a worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bmp_message_box.h"
#include "classlib/application.h"
#include "classlib/resource_module.h"
#include "classlib/text.h"
#include "dib.h"
#include "message_pump.h"
#include "picture.h"
#include "player_input.h"
#include "screen_capture.h"
#include "standin_library.h"
#include "shown_dialog.h"

namespace {

HWND FindBox(DWORD threadId) { return FindShownDialog(threadId); }

POINT ClientPointOnScreen(HWND window, POINT client) {
  ClientToScreen(window, &client);
  return client;
}

// Client position of a control of the box.
POINT ControlPlace(HWND box, int id) {
  RECT rect = {};
  GetWindowRect(GetDlgItem(box, id), &rect);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
  return POINT{rect.left, rect.top};
}

// A point of every button face away from its glyph and rim.
constexpr POINT kFaceProbe = {12, 14};

// Waits until the button shows that face of the resource library.
bool WaitForFace(HWND button, UINT face, DWORD timeoutMs = 10000) {
  CDIB bitmap;
  EXPECT_TRUE(bitmap.LoadFromResource(face));
  const COLORREF expected = ReadBitmap(bitmap.Get()).At(kFaceProbe.x, kFaceProbe.y);
  return PumpUntil(
      [button, expected] {
        RECT rect = {};
        GetWindowRect(button, &rect);
        return CaptureScreenRect(rect).At(kFaceProbe.x, kFaceProbe.y) == expected;
      },
      timeoutMs);
}

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Loaded());
    MoveMouseTo(POINT{5, 5});
  }

  // Runs a box on a worker thread while `drive` looks at it from this one.
  INT_PTR RunOnWorker(std::int32_t mode, const wchar_t* text, const std::function<void(HWND)>& drive) {
    std::atomic<DWORD> threadId{0};
    std::atomic<bool> done{false};
    INT_PTR result = -100;
    std::thread worker([&] {
      threadId = GetCurrentThreadId();
      CBmpMessageBox box;
      box.message = text;
      box.buttonMode = mode;
      result = box.DoModal();
      done = true;
    });
    HWND box = nullptr;
    // Generous: the first box of a program on a busy machine is slow to come.
    EXPECT_TRUE(PumpUntil([&] { return threadId != 0 && (box = FindBox(threadId)) != nullptr; }, 60000));
    // A player clicks a box that has come to the front.
    EXPECT_TRUE(PumpUntil([&] { return box != nullptr && GetForegroundWindow() == box; }, 30000));
    if (box != nullptr) drive(box);
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 30000));
    // A box that did not end (or never showed) must not keep the program
    // waiting for its thread: its modal loop ends at the quit message.
    if (!done && box != nullptr) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    if (!done && threadId != 0) PostThreadMessageW(threadId, WM_QUIT, 0, 0);
    worker.join();
    return result;
  }

  StandInLibrary library_;
};

TEST_F(MessageBoxTest, ModesShowTheirButtonsAndEndWithTheirResults) {
  struct Case {
    const char* name;
    std::int32_t mode;
    bool single, cancel, pair;
    int press;  // control to click, or 0 for Esc
    INT_PTR expected;
  };
  const Case cases[] = {
      {"one button, OK", 0, true, false, false, IDC_MESSAGE_BOX_OK, 1},
      {"two buttons, Cancel", 1, false, true, true, IDC_MESSAGE_BOX_CANCEL, 0},
      {"two buttons, OK", 1, false, true, true, IDC_MESSAGE_BOX_PAIR_OK, 1},
      {"mode 2 shows all, Esc", 2, true, true, true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    INT_PTR result = RunOnWorker(c.mode, L"更新失败", [&](HWND box) {
      EXPECT_EQ(IsWindowVisible(GetDlgItem(box, IDC_MESSAGE_BOX_OK)) != FALSE, c.single);
      EXPECT_EQ(IsWindowVisible(GetDlgItem(box, IDC_MESSAGE_BOX_CANCEL)) != FALSE, c.cancel);
      EXPECT_EQ(IsWindowVisible(GetDlgItem(box, IDC_MESSAGE_BOX_PAIR_OK)) != FALSE, c.pair);
      EXPECT_EQ(ControlPlace(box, IDC_MESSAGE_BOX_OK).x, 134);
      EXPECT_EQ(ControlPlace(box, IDC_MESSAGE_BOX_PAIR_OK).x, 60);
      EXPECT_EQ(ControlPlace(box, IDC_MESSAGE_BOX_CANCEL).x, 200);
      EXPECT_EQ(ControlPlace(box, IDC_MESSAGE_BOX_CANCEL).y, 143);
      EXPECT_EQ(classlib::WindowText(GetDlgItem(box, IDC_MESSAGE_BOX_TITLE)), L"消息");
      EXPECT_EQ(classlib::WindowText(GetDlgItem(box, IDC_MESSAGE_BOX_TEXT)), L"更新失败");
      if (c.press != 0) {
        // Point at the button, wait until it lights up, then click.
        HWND button = GetDlgItem(box, c.press);
        const bool cancel = c.press == IDC_MESSAGE_BOX_CANCEL;
        const UINT hoverFace = cancel ? IDB_MESSAGE_BOX_CANCEL_HOVER : IDB_MESSAGE_BOX_OK_HOVER;
        const UINT pressedFace = cancel ? IDB_MESSAGE_BOX_CANCEL_PRESSED : IDB_MESSAGE_BOX_OK_PRESSED;
        // Under Wine a box that has just come up to the front may still
        // take the focus from the X server while the first press is held,
        // which cancels that press; a player clicks again, and so do we.
        for (int attempt = 0; attempt < 3 && IsWindow(box); ++attempt) {
          ASSERT_TRUE(WaitUntilClickReaches(button)) << "a window lies over the button";
          POINT centre = CentreOf(button);
          MoveMouseTo(POINT{centre.x + 3 * attempt, centre.y});
          if (!WaitForFace(button, hoverFace, 3000)) continue;  // lights up under the mouse
          PressLeft();
          bool down = WaitForFace(button, pressedFace, 3000);
          ReleaseLeft();
          if (down && PumpUntil([box] { return !IsWindow(box); }, 3000)) break;
        }
      } else {
        PressKey(VK_ESCAPE);
      }
    });
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(MessageBoxTest, TakesTheShapeOfItsBackgroundAndDragsFromAnyPoint) {
  CDIB background;
  ASSERT_TRUE(background.LoadFromResource(IDB_MESSAGE_BOX_BACKGROUND));
  const Picture skin = ReadBitmap(background.Get());
  INT_PTR result = RunOnWorker(0, L"第一行\n第二行", [&](HWND box) {
    RECT rect = {};
    GetWindowRect(box, &rect);
    EXPECT_EQ(rect.right - rect.left, 360);
    EXPECT_EQ(rect.bottom - rect.top, 185);
    EXPECT_EQ(GetWindowLongPtrW(box, GWL_STYLE) & WS_CAPTION, 0);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(box, region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "green corner cut away";
    EXPECT_TRUE(PtInRegion(region, 180, 3));
    EXPECT_TRUE(PtInRegion(region, 30, 160));
    DeleteObject(region);

    // On screen: the skin where no control lies.
    const POINT probe = {30, 165};
    EXPECT_TRUE(PumpUntil(
        [&] {
          GetWindowRect(box, &rect);
          return CaptureScreenRect(rect).At(probe.x, probe.y) == skin.At(probe.x, probe.y);
        },
        10000));
    SaveScreenshotPng(CaptureScreenRect(rect), L"skinned_message_box.png");

    // A press on the background drags the box.
    RECT before = rect;
    MoveMouseTo(ClientPointOnScreen(box, POINT{30, 165}));
    PressLeft();
    // The box's thread runs the move once it has seen the press.
    EXPECT_TRUE(PumpUntil(
        [box] {
          GUITHREADINFO info = {};
          info.cbSize = sizeof(info);
          return GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) &&
                 (info.flags & GUI_INMOVESIZE) != 0;
        },
        10000))
        << "no window move started";
    MoveMouseTo(POINT{before.left + 30 + 40, before.top + 165 + 25});
    PumpUntil(
        [&] {
          GetWindowRect(box, &rect);
          return rect.left != before.left;
        },
        10000);
    ReleaseLeft();
    EXPECT_TRUE(PumpUntil(
        [&] {
          GetWindowRect(box, &rect);
          return rect.left == before.left + 40 && rect.top == before.top + 25;
        },
        10000))
        << "moved to " << rect.left << "," << rect.top << " from " << before.left << "," << before.top;
    // A press on a button does not.
    GetWindowRect(box, &before);
    MoveMouseTo(CentreOf(GetDlgItem(box, IDC_MESSAGE_BOX_OK)));
    PressLeft();
    ReleaseLeft();
    GetWindowRect(box, &rect);
    EXPECT_EQ(rect.left, before.left);
  });
  EXPECT_EQ(result, 1);
}

TEST_F(MessageBoxTest, OnTheUiThreadTheMainWindowOwnsItOnAWorkerItComesToTheFront) {
  classlib::Window main;
  ASSERT_TRUE(main.Create(nullptr, L"main", WS_POPUP | WS_VISIBLE, 0, RECT{600, 500, 800, 700}, nullptr, 0));
  classlib::Application::SetMainWindow(main.Handle());

  // On the UI thread: a helper thread watches and answers.
  const DWORD uiThread = GetCurrentThreadId();
  std::atomic<HWND> owner{reinterpret_cast<HWND>(1)};
  std::thread watcher([&] {
    HWND box = nullptr;
    ULONGLONG end = GetTickCount64() + 20000;
    while ((box = FindBox(uiThread)) == nullptr && GetTickCount64() < end) Sleep(10);
    if (box == nullptr) return;
    owner = GetWindow(box, GW_OWNER);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_MESSAGE_BOX_OK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDC_MESSAGE_BOX_OK)));
  });
  CBmpMessageBox onUi;
  onUi.message = L"UI";
  EXPECT_EQ(onUi.DoModal(), 1);
  watcher.join();
  EXPECT_EQ(owner.load(), main.Handle());

  // On a worker: no owner, in front of the main window, and it stays there
  // while the main window's thread goes on and brings its window up over
  // the place of the box, to the top as a window that paints is raised: at
  // every look from then on the player's click reaches the box. (A look
  // that waited for the box would pass whenever the box came back up by
  // itself.)
  SetForegroundWindow(main.Handle());
  INT_PTR result = RunOnWorker(1, L"继续吗?", [&](HWND box) {
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == box; }, 10000));
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    const HWND cancel = GetDlgItem(box, IDC_MESSAGE_BOX_CANCEL);
    ASSERT_TRUE(WaitUntilClickReaches(cancel));
    RECT place = {};
    GetWindowRect(box, &place);
    SetWindowPos(main.Handle(), HWND_TOP, place.left - 20, place.top - 20, place.right - place.left + 40,
                 place.bottom - place.top + 40, SWP_SHOWWINDOW);
    SetForegroundWindow(main.Handle());
    ASSERT_TRUE(ClickKeepsReaching(cancel, 2000)) << "the main window came over the box";
    MoveMouseTo(CentreOf(cancel));
    PressLeft();
    ReleaseLeft();
  });
  EXPECT_EQ(result, 0);
  classlib::Application::SetMainWindow(nullptr);
  main.Destroy();
}

TEST_F(MessageBoxTest, WithoutItsBackgroundKeepsTheTemplatesShapeAndStillShowsItsControls) {
  // The resource library lacks the background bitmap and the template; the program
  // holds the template and the faces (lookups go there second).
  classlib::SetResourceModule(GetModuleHandleW(L"kernel32.dll"));
  CBmpMessageBox defaults;
  EXPECT_EQ(defaults.buttonMode, CBmpMessageBox::kOneButton) << "a defined mode before the caller sets one";
  INT_PTR result = RunOnWorker(0, L"no skin", [&](HWND box) {
    RECT rect = {};
    GetWindowRect(box, &rect);
    EXPECT_NE(rect.right - rect.left, 360) << "not the background's size";
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(box, region) != ERROR) {
      EXPECT_TRUE(PtInRegion(region, 1, 1)) << "rectangular";
    }
    DeleteObject(region);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, IDC_MESSAGE_BOX_OK)));
    EXPECT_EQ(ControlPlace(box, IDC_MESSAGE_BOX_OK).x, 134);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_MESSAGE_BOX_OK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDC_MESSAGE_BOX_OK)));
  });
  EXPECT_EQ(result, 1);
}

}  // namespace
