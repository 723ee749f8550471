// The launcher's fatal start-up paths with the real frame and main window,
// each in a child run of this program (they end their process): a frame
// picture that does not decode, and a zone-list refresh that fails while the
// UI thread waits for the refresher. The test watches from outside as a
// player would: the box on the screen, its text, the click on its OK button,
// the end of the process and its exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "auto_update_dlg.h"
#include "classlib/resource_module.h"
#include "environment_value.h"
#include "player_input.h"
#include "process_windows.h"
#include "resource_ids.h"
#include "server_files.h"
#include "system_error_exit.h"
#include "temp_dir.h"
#include "update_status.h"
#include "window_test_support.h"
#include "zone_info_refresher.h"

namespace {

constexpr wchar_t kChildModeVariable[] = L"BREVANIX_FATAL_CHILD";
constexpr DWORD kChildWaitMs = 60000;
// The OK button of the launcher's one-button box.
constexpr int kOneButtonOk = IDC_MESSAGE_BOX_OK;

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  folder.resize(folder.rfind(L'\\') + 1);
  return folder;
}

// Zone-list bases where nothing listens: every fetch is refused at once.
const wchar_t* const kRefusedBases[] = {
    L"http://127.0.0.1:9/vokl_mini/serverlist/", L"http://127.0.0.1:9/vokl_mini/serverlist/", L"", L"", L"", L"",
    L"", L"", L"", L""};

MainWindowOptions g_options;
classlib::Dialog* MakeMainWindow(CTransparentDlg& frame) { return new CAutoUpdateDlg(frame.Handle(), g_options); }

// The child: the launcher's frame with its real main window, run modally on
// this thread as the start-up runs it. It never comes back: the fatal path
// ends the process.
TEST(FatalChild, RunsTheLauncherWindow) {
  const std::wstring mode = Environment(kChildModeVariable);
  if (mode.empty()) GTEST_SKIP() << "run by the tests below as a child process";
  TempDir install;
  g_options.installRoot = install.path();
  if (mode == L"picture") {
    HMODULE library = LoadLibraryW((ProgramFolder() + L"BrevanixBrokenPicture.dll").c_str());
    ASSERT_NE(library, nullptr);
    classlib::SetResourceModule(library);
    g_options.refreshZoneList = false;
  } else {
    UseResourceLibrary();
    g_serverBaseUrls = kRefusedBases;
    g_options.refreshZoneList = true;
  }
  CTransparentDlg frame(&MakeMainWindow);
  frame.DoModal();
  ADD_FAILURE() << "the launcher's window came back instead of ending the process";
}

// The fatal box's text: the system's message, followed for code 8 (not
// enough memory) by the advice on virtual memory; a failure without a code
// is told as an internal error, never as a success.
TEST(SystemErrorText, TheMemoryAdviceFollowsOnlyCodeEight) {
  const std::wstring advice =
      L"可能是虚拟内存空间不足引起，\n您可以尝试关闭部分其它正在运行的程序\n或调整系统的虚拟内存大小来解决此问题。";
  const std::wstring eight = SystemErrorText(ERROR_NOT_ENOUGH_MEMORY);
  ASSERT_GT(eight.size(), advice.size());
  EXPECT_EQ(eight.substr(eight.size() - advice.size()), advice);
  EXPECT_FALSE(eight.substr(0, eight.size() - advice.size()).empty()) << "the system's text comes first";
  for (const DWORD code : {ERROR_ACCESS_DENIED, ERROR_INVALID_DATA, ERROR_OUTOFMEMORY, ERROR_INTERNAL_ERROR}) {
    const std::wstring text = SystemErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find(L"虚拟内存"), std::wstring::npos) << code;
  }
  EXPECT_EQ(FailureCode(ERROR_SUCCESS), static_cast<DWORD>(ERROR_INTERNAL_ERROR));
  EXPECT_EQ(FailureCode(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A visible dialog (class "#32770") of that process holding a control with
// that id, or none.
HWND FindProcessDialog(DWORD processId, int controlId) {
  return FindProcessWindowWhere(processId, [controlId](HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return lstrcmpW(className, L"#32770") == 0 && GetDlgItem(window, controlId) != nullptr;
  });
}

std::vector<std::wstring> ChildTexts(HWND window) {
  std::vector<std::wstring> texts;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(text);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// A window as a failure message names it: its class and title, and those
// of its top-level window.
std::string Describe(HWND window) {
  if (window == nullptr) return "no window";
  auto name = [](HWND w) {
    wchar_t className[64] = {}, title[64] = {};
    GetClassNameW(w, className, 64);
    GetWindowTextW(w, title, 64);
    char text[300] = {};
    snprintf(text, sizeof(text), "%ls \"%ls\"", className, title);
    return std::string(text);
  };
  const HWND root = GetAncestor(window, GA_ROOT);
  return name(window) + (root != window ? " in " + name(root) : std::string());
}

// The child process in one mode, its box and its end.
class ChildLauncher {
 public:
  explicit ChildLauncher(const wchar_t* mode) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring commandLine = std::wstring(L"\"") + program + L"\" --gtest_filter=FatalChild.*";
    SetEnvironmentVariableW(kChildModeVariable, mode);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    started_ = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != FALSE;
    startError_ = started_ ? ERROR_SUCCESS : GetLastError();
    SetEnvironmentVariableW(kChildModeVariable, nullptr);
    if (started_) CloseHandle(process_.hThread);
  }
  ~ChildLauncher() {
    if (!started_) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hProcess);
  }
  bool started() const { return started_; }
  DWORD startError() const { return startError_; }

  // The box the child shows, known by its OK button's id; none when the
  // child ended or never showed one.
  HWND WaitForBox(int okId) {
    HWND box = nullptr;
    WaitUntil(
        [&] {
          box = FindProcessDialog(process_.dwProcessId, okId);
          return box != nullptr || WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
        },
        std::chrono::milliseconds(kChildWaitMs));
    return box;
  }
  // Clicks the button with that id in the box, as a player does, once the
  // launcher's windows have had time to come up around the box: the click
  // must reach the button, not a window lying over it.
  static void Click(HWND box, int buttonId) {
    HWND button = GetDlgItem(box, buttonId);
    ASSERT_NE(button, nullptr) << "no button " << buttonId;
    ASSERT_TRUE(MoveMouseTo(CentreOf(button)));
    ASSERT_TRUE(WaitUntilClickReaches(button))
        << "a window lies over the box's button: " << Describe(WindowFromPoint(CentreOf(button)));
    PressLeft();
    ReleaseLeft();
  }
  // The exit code once the process ended within the wait; 259 (still
  // active) otherwise.
  DWORD WaitForExit() {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process_.hProcess, kChildWaitMs) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process_.hProcess, &code);
    }
    return code;
  }

 private:
  bool started_ = false;
  DWORD startError_ = ERROR_SUCCESS;
  PROCESS_INFORMATION process_ = {};
};

// A fatal box comes up while the launcher's frame and main window are being
// set up around it; it must stay above them, so that the player's click on
// OK reaches it. Each case is played several times: a window that comes
// over the box does so at a moment of its own.
constexpr int kStartsPerCase = 3;

// GDI+ creates an image object from the damaged picture and reports the
// failure only when drawing, without a system error code: the box must not
// say "the operation completed successfully", and the process must not end
// as a success.
TEST(FatalExit, AFramePictureThatDoesNotDecodeShowsAnErrorAndEndsWithItsCode) {
  const std::wstring expected = SystemErrorText(ERROR_INVALID_DATA);
  ASSERT_FALSE(expected.empty());
  for (int start = 1; start <= kStartsPerCase; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    ChildLauncher child(L"picture");
    ASSERT_TRUE(child.started()) << "CreateProcess failed with error " << child.startError();
    const HWND box = child.WaitForBox(IDOK);
    ASSERT_NE(box, nullptr) << "no message box";
    wchar_t title[64] = {};
    GetWindowTextW(box, title, 64);
    EXPECT_STREQ(title, L"Brevanix");
    const std::vector<std::wstring> texts = ChildTexts(box);
    bool found = false;
    for (const std::wstring& text : texts) {
      EXPECT_NE(text, SystemErrorText(ERROR_SUCCESS)) << "the box reports a success";
      found = found || text == expected;
    }
    EXPECT_TRUE(found) << "the box does not name the damaged data";
    ASSERT_NO_FATAL_FAILURE(ChildLauncher::Click(box, IDOK));
    ASSERT_EQ(child.WaitForExit(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
}

// The refresher shows its box on its own thread while the launcher's UI
// thread waits for that thread in a join: the box must come up and answer a
// click, and the process must end, with no thread waiting on the other.
TEST(FatalExit, AFailingZoneListRefreshShowsItsBoxAndEndsTheLauncher) {
  const std::wstring expected = kZoneInfoResultText[ZoneInfo_NoDigestFile];
  for (int start = 1; start <= kStartsPerCase; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    ChildLauncher child(L"zone_list");
    ASSERT_TRUE(child.started()) << "CreateProcess failed with error " << child.startError();
    const HWND box = child.WaitForBox(kOneButtonOk);
    ASSERT_NE(box, nullptr) << "no message box";
    const std::vector<std::wstring> texts = ChildTexts(box);
    bool found = false;
    for (const std::wstring& text : texts) found = found || text == expected;
    EXPECT_TRUE(found) << "the box does not say that the network is busy";
    ASSERT_NO_FATAL_FAILURE(ChildLauncher::Click(box, kOneButtonOk));
    ASSERT_EQ(child.WaitForExit(), 0u);
  }
}

}  // namespace
