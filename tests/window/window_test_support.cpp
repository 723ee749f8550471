/*
 * Gives the window tests their shared set-up, polling waits and a launcher frame that runs on a
 * thread of its own. FrameRun::Start runs the frame there and polls from the test's thread until
 * its windows appear; the two threads share the thread id, the result and the ended flag through
 * atomics. End or Close then asks the frame to finish and joins the thread, after which the result
 * is final. The remaining helpers read another thread's focus or run work on a window's thread.
 */
#include "window_test_support.h"

#include <objidl.h>

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <string>

#include "classlib/resource_module.h"
#include "game_settings_dialog.h"
#include "private_messages.h"
#include "resource_ids.h"
#include "ui_calls.h"

namespace {

// GDI+ for the whole test program, as the start-up starts it for the launcher.
class GdiplusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
    InitCommonControls();
  }
  void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

// Registered while the program's globals are built, before the tests run. The test framework takes
// ownership of the object and deletes it.
const ::testing::Environment* const kGdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

HMODULE g_library = nullptr;

}  // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it is asked at least once even with a limit of
  // zero. Time spent inside `done` counts towards the limit but does not interrupt it.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(10);
  }
  return true;
}

bool WaitUntilSteady(const std::function<bool()>& holds, std::chrono::milliseconds steady,
                     std::chrono::milliseconds limit) {
  return WaitUntil(
      [&] {
        // Each attempt starts a new steady period. With 200 ms asked, a condition that breaks
        // after 150 ms earns nothing, and the next attempt must hold for the full 200 ms. The
        // inner loop does not look at `limit`, so an attempt begun just before it may finish after
        // it.
        const auto end = std::chrono::steady_clock::now() + steady;
        while (holds()) {
          if (std::chrono::steady_clock::now() >= end) return true;
          Sleep(20);
        }
        return false;
      },
      limit);
}

void UseResourceLibrary() {
  // The library is loaded once and stays loaded, so later calls only select it again.
  if (g_library == nullptr) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // Keeps the path up to and including the last backslash, so the file name can be appended
    // directly.
    folder.resize(folder.rfind(L'\\') + 1);
    g_library = LoadLibraryW((folder + L"Brevanix.dll").c_str());
  }
  ASSERT_NE(g_library, nullptr);
  classlib::SetResourceModule(g_library);
}

void UseProgramResources() { classlib::SetResourceModule(nullptr); }

HWND FindThreadDialog(DWORD threadId, const wchar_t* title) {
  struct Search {
    const wchar_t* title;
    HWND found;
  } search = {title, nullptr};
  EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        if (IsWindowVisible(window) && lstrcmpW(text, s->title) == 0) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

FrameRun::~FrameRun() {
  // Destroying a thread object that is still joinable would terminate the whole test program.
  if (thread_.joinable()) End(0);
}

bool FrameRun::Start(MainWindowFactory factory, bool expectPicture, std::chrono::milliseconds limit) {
  thread_ = std::thread([this, factory] {
    // Stored before the frame exists, because the waiting test finds the frame by this id.
    threadId_.store(GetCurrentThreadId());
    CTransparentDlg frame(factory);
    result_.store(frame.DoModal());
    // Set after the result, so whoever sees the flag also finds the result in place.
    ended_.store(true);
  });
  const bool shown = WaitUntil([&] {
    // A frame that ended early stops the wait at once instead of using up the limit; the check
    // after the wait turns this into a failed start.
    if (ended_.load()) return true;
    frame_ = FindThreadDialog(threadId_.load(), L"Varnholt");
    if (frame_ == nullptr) return false;
    RECT rect = {};
    GetWindowRect(frame_, &rect);
    return !expectPicture || (rect.right - rect.left == CTransparentDlg::kPictureWidth &&
                              rect.bottom - rect.top == CTransparentDlg::kPictureHeight);
  }, limit);
  // The thread may still be running on this path; End or the destructor joins it.
  if (!shown || ended_.load() || frame_ == nullptr) return false;
  // The main window: the window of the thread that the frame owns.
  main_ = nullptr;
  {
    EnumThreadWindows(
        threadId_.load(),
        [](HWND window, LPARAM param) -> BOOL {
          auto* self = reinterpret_cast<FrameRun*>(param);
          if (window != self->frame_ && GetWindow(window, GW_OWNER) == self->frame_) {
            self->main_ = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
  }
  // One round trip: the frame's set-up has run to its end.
  SendMessageW(frame_, WM_NULL, 0, 0);
  return main_ != nullptr;
}

INT_PTR FrameRun::End(INT_PTR result) {
  // A run already joined, or never started, just gives the stored result, so End can be called
  // again.
  if (!thread_.joinable()) return result_.load();
  if (main_ != nullptr) {
    PostMessageW(main_, kEndFrameMessage, static_cast<WPARAM>(result), 0);
  } else {
    // A start that failed found no main window to end the frame through:
    // quit the thread's message loops instead, or the join below would wait
    // forever and the test's failure would never be reported. The thread
    // may not have its queue yet, so the request is repeated until it ends.
    while (!WaitUntil([&] { return ended_.load(); }, std::chrono::milliseconds(100))) {
      PostThreadMessageW(threadId_.load(), WM_QUIT, static_cast<WPARAM>(result), 0);
    }
  }
  thread_.join();
  return result_.load();
}

INT_PTR FrameRun::Close() {
  if (!thread_.joinable()) return result_.load();
  // Needs a Start that found the main window, since the join has no time limit and waits for this
  // close to end the frame.
  PostMessageW(main_, WM_CLOSE, 0, 0);
  thread_.join();
  return result_.load();
}

bool FrameRun::EndsWithin(std::chrono::milliseconds limit) const {
  return WaitUntil([&] { return ended_.load(); }, limit);
}

void OnWindowThread(HWND window, const std::function<void()>& work) {
  // The record and `work` are passed by address and stay valid only until this function returns.
  // The const is cast away to fit the untyped pointer, and the lambda puts it back before calling.
  UiCallFunctionRecord record = {
      [](void* argument) { (*static_cast<const std::function<void()>*>(argument))(); },
      const_cast<std::function<void()>*>(&work)};
  SendUiCall(window, kUiCallFunction, &record);
}

namespace {

GUITHREADINFO ThreadInfo(DWORD thread) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  // A failed query gives a cleared record, so the focus and active window read from it are null.
  if (!GetGUIThreadInfo(thread, &info)) info = GUITHREADINFO{};
  return info;
}

}  // namespace

HWND ThreadFocus(DWORD thread) { return ThreadInfo(thread).hwndFocus; }
HWND ThreadActiveWindow(DWORD thread) { return ThreadInfo(thread).hwndActive; }

HWND OpenSettingsDialog(HWND mainWindow) {
  // Posted rather than sent: a sent command would hold the caller until its handler returned, and
  // the polling below could not start.
  PostMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDC_MAIN_SETTINGS, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(mainWindow, IDC_MAIN_SETTINGS)));
  HWND settings = nullptr;
  WaitUntil([&] {
    // Copied once per poll, so the null check and the use see the same pointer even if the
    // window's thread changes the global between them.
    CGameSettingsDialog* dialog = g_gameSettingsDialog;
    settings = dialog != nullptr ? dialog->Handle() : nullptr;
    return settings != nullptr && IsWindowVisible(settings);
  });
  // The wait may have timed out with a dialog that exists but is not shown, so visibility is asked
  // again.
  return settings != nullptr && IsWindowVisible(settings) ? settings : nullptr;
}
