// What a modal dialog does to the other windows of its thread: on the main
// window's thread it comes above the front-most dialog of the main window's
// family and disables the whole family while it runs; ending a dialog ends
// the dialogs that run above it; and its loop gives key messages to the
// dialog that holds the focus, a modeless dialog beside it included (real
// key input).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "action_dialog.h"
#include "classlib/application.h"
#include "classlib/dialog.h"
#include "classlib/window_family.h"
#include "player_input.h"
#include "test_resources.h"

namespace {

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

// The application's windows on the test thread, laid out as the launcher's:
// a frame as the application's main window, and over it a modeless dialog
// that the frame owns.
class ModalFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.Create(nullptr, L"frame", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 400, 300}, nullptr, 0));
    classlib::Application::SetMainWindow(frame_.Handle());
    ASSERT_TRUE(main_.Create(frame_.Handle()));
    SetWindowPos(main_.Handle(), nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  void TearDown() override {
    classlib::Application::SetMainWindow(nullptr);
    frame_.Destroy();
  }

  classlib::Window frame_;
  classlib::Dialog main_{IDD_KEYS_DIALOG};
};

TEST_F(ModalFamilyTest, ABoxComesAboveTheFrontDialogAndDisablesTheWholeFamily) {
  const HWND frame = frame_.Handle();
  const HWND main = main_.Handle();
  struct Seen {
    HWND owner = nullptr;
    bool frameEnabled = true;
    bool mainEnabled = true;
    bool inFront = false;
  };
  Seen box, inner;
  HWND boxHandle = nullptr;
  bool boxEnabledUnderInner = true;
  bool boxEnabledAfterInner = false;
  bool familyDisabledAfterInner = false;
  ActionDialog outer([&](ActionDialog& b) {
    boxHandle = b.Handle();
    box = {GetWindow(b.Handle(), GW_OWNER), Enabled(frame), Enabled(main), classlib::InFrontOf(b.Handle(), main)};
    // A box raised from the box comes above it and disables it as well.
    ActionDialog nested([&](ActionDialog& n) {
      inner = {GetWindow(n.Handle(), GW_OWNER), Enabled(frame), Enabled(main), classlib::InFrontOf(n.Handle(), b.Handle())};
      boxEnabledUnderInner = Enabled(b.Handle());
      n.EndDialog(4);
    });
    EXPECT_EQ(nested.DoModal(), 4);
    boxEnabledAfterInner = Enabled(b.Handle());
    familyDisabledAfterInner = !Enabled(frame) && !Enabled(main);
    b.EndDialog(3);
  });
  EXPECT_EQ(outer.DoModal(), 3);

  EXPECT_EQ(box.owner, main) << "the box belongs to the dialog in front, not to the frame behind it";
  EXPECT_FALSE(box.frameEnabled);
  EXPECT_FALSE(box.mainEnabled);
  EXPECT_TRUE(box.inFront);
  EXPECT_EQ(inner.owner, boxHandle);
  EXPECT_FALSE(inner.frameEnabled);
  EXPECT_FALSE(inner.mainEnabled);
  EXPECT_TRUE(inner.inFront);
  EXPECT_FALSE(boxEnabledUnderInner);
  EXPECT_TRUE(boxEnabledAfterInner);
  EXPECT_TRUE(familyDisabledAfterInner);
  EXPECT_TRUE(Enabled(frame));
  EXPECT_TRUE(Enabled(main));
}

TEST_F(ModalFamilyTest, AWindowDisabledBeforeTheBoxStaysDisabledAndTheBoxTakesTheFrame) {
  const HWND frame = frame_.Handle();
  const HWND main = main_.Handle();
  EnableWindow(main, FALSE);
  HWND owner = nullptr;
  bool frameEnabled = true;
  ActionDialog box([&](ActionDialog& b) {
    owner = GetWindow(b.Handle(), GW_OWNER);
    frameEnabled = Enabled(frame);
    b.EndDialog(1);
  });
  EXPECT_EQ(box.DoModal(), 1);
  EXPECT_EQ(owner, frame);
  EXPECT_FALSE(frameEnabled);
  EXPECT_TRUE(Enabled(frame));
  EXPECT_FALSE(Enabled(main));
}

TEST(ModalEnd, EndingADialogEndsTheDialogsRunningAboveIt) {
  HWND innerHandle = nullptr;
  INT_PTR innerResult = 0;
  bool innerShownAfterTheEnd = true;
  INT_PTR lateResult = 0;
  bool lateRan = false;
  ActionDialog outer([&](ActionDialog& o) {
    ActionDialog inner([&](ActionDialog& i) {
      innerHandle = i.Handle();
      // A close request for the outer dialog, handled while the inner runs.
      PostMessageW(o.Handle(), ActionDialog::kEnd, 9, 0);
    });
    innerResult = inner.DoModal();
  });
  outer.onEnd = [&] {
    innerShownAfterTheEnd = IsWindowVisible(innerHandle) != FALSE;
    // A dialog started now could only hold the outer one's end up.
    ActionDialog late([&](ActionDialog& l) {
      lateRan = true;
      l.EndDialog(1);
    });
    lateResult = late.DoModal();
  };
  EXPECT_EQ(outer.DoModal(), 9);
  EXPECT_EQ(innerResult, IDCANCEL);
  EXPECT_FALSE(innerShownAfterTheEnd);
  EXPECT_FALSE(IsWindow(innerHandle));
  EXPECT_EQ(lateResult, IDCANCEL);
  EXPECT_FALSE(lateRan);
}

// A modeless dialog of three tab stops, the last one owner-drawn; records
// the buttons pressed and its IDOK and IDCANCEL commands, which leave it open.
class KeysDialog : public classlib::Dialog {
 public:
  KeysDialog() : Dialog(IDD_KEYS_DIALOG) {
    for (UINT id = IDC_KEYS_FIRST; id < IDC_KEYS_FIRST + 3; ++id) {
      Routes().OnCommand(id, BN_CLICKED, [this, id] {
        std::lock_guard<std::mutex> guard(lock_);
        pressed_.push_back(id);
      });
    }
  }
  std::vector<UINT> Pressed() {
    std::lock_guard<std::mutex> guard(lock_);
    return pressed_;
  }
  std::atomic<int> oks{0};
  std::atomic<int> cancels{0};

 protected:
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }

 private:
  std::mutex lock_;
  std::vector<UINT> pressed_;
};

HWND FocusOf(DWORD thread) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int waited = 0; waited < 10000; waited += 10) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

TEST(ModalLoopKeys, TheDialogHoldingTheFocusGetsItsKeysAlsoBesideTheModalOne) {
  KeysDialog keys;
  std::atomic<DWORD> uiThread{0};
  std::atomic<HWND> modalHandle{nullptr};
  std::atomic<INT_PTR> modalResult{-100};
  // The modal dialog runs the thread's loop, as the launcher's frame does;
  // the modeless one lies beside it and takes the focus.
  std::thread ui([&] {
    uiThread = GetCurrentThreadId();
    ActionDialog modal([&](ActionDialog& m) {
      ASSERT_TRUE(keys.Create(m.Handle()));
      SetWindowPos(keys.Handle(), HWND_TOP, 300, 200, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
      SetForegroundWindow(keys.Handle());
      SetFocus(GetDlgItem(keys.Handle(), IDC_KEYS_FIRST));
      modalHandle = m.Handle();
    });
    modalResult = modal.DoModal();
  });
  ASSERT_TRUE(WaitFor([&] { return modalHandle.load() != nullptr; }));
  const HWND dialog = keys.Handle();
  const HWND buttons[3] = {GetDlgItem(dialog, IDC_KEYS_FIRST), GetDlgItem(dialog, IDC_KEYS_FIRST + 1),
                           GetDlgItem(dialog, IDC_KEYS_FIRST + 2)};
  auto focusOn = [&](HWND button) { return WaitFor([&] { return FocusOf(uiThread) == button; }); };
  EXPECT_TRUE(focusOn(buttons[0]));

  const struct {
    const char* keys;
    bool shift;
    int focus;
  } moves[] = {
      {"Tab", false, 1}, {"Tab", false, 2}, {"Tab past the last", false, 0}, {"Shift+Tab past the first", true, 2},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.keys);
    if (move.shift) {
      PressKeyWith(VK_SHIFT, VK_TAB);
    } else {
      PressKey(VK_TAB);
    }
    EXPECT_TRUE(focusOn(buttons[move.focus])) << FocusOf(uiThread);
  }
  // Space presses the focused (owner-drawn) button.
  PressKey(VK_SPACE);
  EXPECT_TRUE(WaitFor([&] { return !keys.Pressed().empty(); }));
  EXPECT_EQ(keys.Pressed(), std::vector<UINT>{IDC_KEYS_FIRST + 2});
  // Enter presses it too, once, and is not the dialog's own command; Esc
  // becomes that.
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return keys.Pressed().size() == 2; }));
  EXPECT_EQ(keys.Pressed(), (std::vector<UINT>{IDC_KEYS_FIRST + 2, IDC_KEYS_FIRST + 2}));
  EXPECT_EQ(keys.oks.load(), 0);
  PressKey(VK_ESCAPE);
  EXPECT_TRUE(WaitFor([&] { return keys.cancels.load() == 1; }));
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(modalResult.load(), -100) << "the keys reached the modal dialog instead";

  PostMessageW(modalHandle.load(), ActionDialog::kEnd, 5, 0);
  ui.join();
  EXPECT_EQ(modalResult.load(), 5);
}

}  // namespace
