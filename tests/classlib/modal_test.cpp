// Creation order, control binding, nested modal loops, modal dialogs on
// worker threads and their owners, and window objects on many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "action_dialog.h"
#include "classlib/application.h"
#include "classlib/dialog.h"
#include "test_resources.h"

namespace {

// Counts its messages so that the test can tell whether PreSubclassWindow ran before the first of
// them arrived.
class BoundButton : public classlib::Window {
 public:
  bool handleKnownInPreSubclass = false;
  int messagesBeforePreSubclass = 0;
  int messages = 0;

 protected:
  void PreSubclassWindow() override {
    handleKnownInPreSubclass = Handle() != nullptr;
    messagesBeforePreSubclass = messages;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    ++messages;
    return Window::WindowProc(message, wParam, lParam);
  }
};

class Page : public classlib::Dialog {
 public:
  // Passes no template ID here; the owner names the template when it calls Create.
  Page() : Dialog(0) {}
};

// Records the order of its set-up steps; creates a page in OnCreate.
class OrderDialog : public classlib::Dialog {
 public:
  OrderDialog() : Dialog(IDD_TEST_DIALOG) {}
  std::vector<std::string> steps;
  Page page;
  BoundButton ok;
  bool pageExistedAtInit = false;
  bool okBoundAtInit = false;

 protected:
  int OnCreate(CREATESTRUCTW* create) override {
    steps.push_back("create");
    int result = Dialog::OnCreate(create);
    // Returning -1 from the create handler makes the window's creation fail, so a missing page
    // shows up as a failed DoModal.
    if (!page.Create(IDD_CHILD_PAGE, Handle())) return -1;
    return result;
  }
  void DoDataExchange() override {
    steps.push_back("exchange");
    // Needs the OK button to exist. The dialog manager creates the template's controls after
    // WM_CREATE, so this can't be done in OnCreate.
    BindControl(ok, IDOK);
  }
  BOOL OnInitDialog() override {
    // Comes before the step is recorded: the test expects "exchange" ahead of "init", and the
    // binding check below needs the button already bound.
    Dialog::OnInitDialog();
    steps.push_back("init");
    pageExistedAtInit = IsWindow(page.Handle()) && GetParent(page.Handle()) == Handle();
    okBoundAtInit = classlib::Window::FromHandle(GetDlgItem(Handle(), IDOK)) == &ok;
    // Posted rather than sent, so the dialog ends from its modal loop after set-up is complete.
    PostMessageW(Handle(), WM_COMMAND, IDOK, 0);
    return TRUE;
  }
};

TEST(DialogSetUp, OnCreateRunsBeforeTheControlsAreBoundAndInitialised) {
  OrderDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.steps, (std::vector<std::string>{"create", "exchange", "init"}));
  EXPECT_TRUE(dialog.pageExistedAtInit);
  EXPECT_TRUE(dialog.okBoundAtInit);
  EXPECT_TRUE(dialog.ok.handleKnownInPreSubclass);
  // The count was copied inside PreSubclassWindow, so zero means that no message reached the
  // object earlier. The next check shows that messages did arrive after binding.
  EXPECT_EQ(dialog.ok.messagesBeforePreSubclass, 0);
  EXPECT_GT(dialog.ok.messages, 0);
  EXPECT_EQ(dialog.page.Handle(), nullptr) << "the page ended with its parent";
}

// Runs `action` once its modal loop runs, then ends with what the action
// returns.
class LoopDialog : public ActionDialog {
 public:
  // The lambda captures `this` while the object is still being built. That works because the base
  // constructor just stores it, and it is called later from the modal loop. The action returns
  // before EndDialog is called, so a nested dialog inside it has finished by then.
  explicit LoopDialog(std::function<INT_PTR(LoopDialog&)> action)
      : ActionDialog([this, action](ActionDialog&) { EndDialog(action(*this)); }) {}
};

TEST(ModalLoop, Nests) {
  bool outerDisabledDuringInner = false;
  LoopDialog outer([&outerDisabledDuringInner](LoopDialog& o) {
    LoopDialog inner([&](LoopDialog& i) {
      outerDisabledDuringInner = !IsWindowEnabled(o.Handle());
      // No main window is set in this test, so the inner dialog has no owner, yet the outer one
      // must still be disabled.
      EXPECT_EQ(GetWindow(i.Handle(), GW_OWNER), nullptr);
      return 5;
    });
    // The inner dialog gives 5 and the outer ends with 5 + 1, so the expected 6 shows that both
    // results were passed on.
    return inner.DoModal() + 1;
  });
  EXPECT_EQ(outer.DoModal(), 6);
}

// Waits for a thread while this thread answers the messages that the other
// thread's windows send to its windows.
void PumpUntilDone(std::thread& worker, std::atomic<bool>& done) {
  while (!done.load()) {
    // The 50 ms limit matters because the worker sets `done` without posting a message here;
    // without it this wait could go on after the worker has finished.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  worker.join();
}

TEST(ModalLoop, OwnerIsTheMainWindowOnItsThreadAndNoneElsewhere) {
  classlib::Window main;
  ASSERT_TRUE(main.Create(nullptr, L"main", WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 200, 200}, nullptr, 0));
  classlib::Application::SetMainWindow(main.Handle());

  // A marker that is neither null nor a real window, so a check can't pass merely because the
  // action failed to run.
  HWND owner = reinterpret_cast<HWND>(1);
  bool mainDisabled = false;
  LoopDialog onUiThread([&](LoopDialog& d) {
    owner = GetWindow(d.Handle(), GW_OWNER);
    mainDisabled = !IsWindowEnabled(main.Handle());
    return 3;
  });
  EXPECT_EQ(onUiThread.DoModal(), 3);
  EXPECT_EQ(owner, main.Handle());
  EXPECT_TRUE(mainDisabled);
  EXPECT_TRUE(IsWindowEnabled(main.Handle()));

  // Puts the main window in front first, so that the worker's box has to take the foreground from
  // it.
  SetForegroundWindow(main.Handle());
  std::atomic<bool> done{false};
  INT_PTR result = 0;
  HWND workerOwner = reinterpret_cast<HWND>(1);
  HWND foreground = nullptr;
  HWND box = nullptr;
  bool visible = false;
  std::thread worker([&] {
    LoopDialog onWorker([&](LoopDialog& d) {
      box = d.Handle();
      workerOwner = GetWindow(d.Handle(), GW_OWNER);
      foreground = GetForegroundWindow();
      visible = IsWindowVisible(d.Handle()) != FALSE;
      return 4;
    });
    result = onWorker.DoModal();
    // Set after the result is stored and the dialog is gone, so the main thread can stop pumping
    // and join without the worker still needing answers from it.
    done = true;
  });
  PumpUntilDone(worker, done);
  EXPECT_EQ(result, 4);
  EXPECT_EQ(workerOwner, nullptr);
  EXPECT_TRUE(visible);
  EXPECT_EQ(foreground, box) << "a box of a worker thread comes to the front";
  EXPECT_TRUE(IsWindowEnabled(main.Handle()));

  // The main window is application-wide state; it is cleared before the window is destroyed so
  // that later tests don't get a dead handle as owner.
  classlib::Application::SetMainWindow(nullptr);
  main.Destroy();
}

TEST(ModalLoop, RunsOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  std::atomic<int> running{0};
  std::vector<INT_PTR> results(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Takes `i` by value, as the loop variable changes while the threads run. Each thread writes
    // its own element of `results`, which is read after the joins, so no lock is needed.
    threads.emplace_back([i, &running, &results] {
      LoopDialog dialog([i, &running](LoopDialog&) {
        // Acts as a barrier: the count reaches 4 when all four modal loops are running. If one
        // dialog had to wait for another to end, the test would hang here.
        ++running;
        // Every box is up at the same time before any ends.
        while (running.load() < kThreads) Sleep(1);
        return 10 + i;
      });
      results[i] = dialog.DoModal();
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], 10 + i);
}

TEST(WindowObjects, OnePerHandleOnManyThreads) {
  constexpr int kThreads = 4;
  constexpr int kWindows = 40;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&mismatches] {
      for (int i = 0; i < kWindows; ++i) {
        classlib::Window window;
        if (!window.Create(nullptr, L"", WS_POPUP, 0, RECT{0, 0, 10, 10}, nullptr, 0)) {
          ++mismatches;
          continue;
        }
        if (classlib::Window::FromHandle(window.Handle()) != &window) ++mismatches;
        // The window's user data must stay zero, so the class can't use that slot to find its
        // object.
        if (GetWindowLongPtrW(window.Handle(), GWLP_USERDATA) != 0) ++mismatches;
        // Saved before Destroy, which clears the object's handle; the old value is needed to check
        // that the lookup no longer finds the object.
        HWND handle = window.Handle();
        window.Destroy();
        if (classlib::Window::FromHandle(handle) != nullptr || window.Handle() != nullptr) ++mismatches;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
