// One launcher at a time and the hand-over into "temp", with the headless
// launcher run as a player runs it: two quick starts, a copy started on its
// own, a missing support file, files of others in "temp", a hand-over that
// cannot be done, raising a running launcher's window, and the command lines
// the launchers start each other with.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_bytes.h"
#include "launcher_handover.h"
#include "launcher_process.h"
#include "log_lines.h"
#include "logger.h"
#include "resource_library.h"
#include "resource_ids.h"
#include "single_instance.h"

namespace {

bool Contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t CountStarting(const std::vector<std::wstring>& lines, const std::wstring& start) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::wstring& line) {
    return line.compare(0, start.size(), start) == 0;
  }));
}

class LauncherInstanceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WaitForNoLauncher(30000)) << "a launcher of an earlier test still runs"; }
  void TearDown() override { CloseAllLaunchers(); }
};

TEST_F(LauncherInstanceTest, TwoQuickStartsGiveOneLauncher) {
  Installation install(L"Game Folder");
  HANDLE first = StartProgram(install.launcher(), L"");
  HANDLE second = StartProgram(install.launcher(), L"");
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(0, WaitAndClose(first, 30000));
  EXPECT_EQ(0, WaitAndClose(second, 30000));
  // Every copy is started before its starter ends: what runs now is all, and
  // one launcher is left, showing one window.
  EXPECT_TRUE(WaitForProcessCount(L"Brevanix.exe", 1, 30000)) << ProcessCount(L"Brevanix.exe");
  ASSERT_TRUE(WaitForFrameWindows(1, 30000));
  EXPECT_EQ(1u, FrameWindows().size());
  CloseAllLaunchers();
  EXPECT_TRUE(FrameWindows().empty());
  EXPECT_FALSE(LauncherRunning());
}

TEST_F(LauncherInstanceTest, CopyStartedAfterItsParentEndedCreatesTheMutexAnew) {
  Installation install(L"Game");
  // A player's start makes the copy in "temp"; close it, then start the copy
  // on its own with arguments.
  ASSERT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L""), 30000));
  ASSERT_TRUE(WaitForFrameWindows(1, 30000));
  CloseAllLaunchers();

  HANDLE copy = StartProgram(install.copy(), L"-c update \"two words\" x");
  ASSERT_TRUE(WaitForFrameWindows(1, 30000));
  const std::vector<std::wstring> log = LogLines(install.root() + L"log\\AutoUpdate.log.1");
  EXPECT_EQ(1u, CountStarting(log, L"INFO:create mutex sucess"));
  EXPECT_EQ(0u, CountStarting(log, L"ERROR:WaitForSingleObject: "));
  EXPECT_TRUE(Contains(log, ThroughCodePage(L"INFO:检测Brevanix启动参数开始 two wordsx")));
  CloseAllLaunchers();
  EXPECT_EQ(0, WaitAndClose(copy, 30000));
}

TEST_F(LauncherInstanceTest, MissingSupportFileStartsNothing) {
  Installation install(L"Game", false);
  EXPECT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L""), 30000));
  const std::vector<std::wstring> log = LogLines(install.root() + L"log\\AutoUpdate.log.1");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(L"ERROR:create tmep file error 2 : " + install.root() + L"Brevanix.dll", log[log.size() - 2]);
  EXPECT_EQ(ThroughCodePage(L"ERROR:复制本身到temp目录出错，本身退出，update进程未启动，启动游戏失败"), log.back());
  EXPECT_TRUE(FrameWindows().empty());
  EXPECT_FALSE(LauncherRunning());
}

TEST_F(LauncherInstanceTest, PlayersArgumentsReachTheCopyUnchanged) {
  Installation install(L"Game Folder");
  ASSERT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L"-x \"a b\" -backdownload"), 30000));
  ASSERT_TRUE(WaitForFrameWindows(1, 30000));
  const std::vector<std::wstring> log = LogLines(install.root() + L"log\\AutoUpdate.log.1");
  EXPECT_TRUE(Contains(log, L"INFO:filename: " + install.copy()));
  EXPECT_TRUE(Contains(log, L"INFO:nupdate: 1"));
  EXPECT_TRUE(Contains(log, ThroughCodePage(L"INFO:检测Brevanix启动参数开始 -xa b-backdownload")));
}

// "temp" holds files that are not the launcher's (a player's notes, a
// folder, a read-only file), a read-only copy of an earlier start and the
// temporary file of a copy that was killed: the launcher copies itself over
// its own files, removes its leftover, leaves the others as they are, and its
// copy runs.
TEST_F(LauncherInstanceTest, FilesOfOthersInTempStayAndTheCopyStillRuns) {
  Installation install(L"Game");
  const std::wstring temp = install.root() + L"temp\\";
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((temp + L"saves").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(temp + L"notes.txt", "mine"));
  ASSERT_TRUE(WriteFileBytes(temp + L"saves\\slot1.dat", "a saved game"));
  ASSERT_TRUE(WriteFileBytes(temp + L"kept.txt", "read-only"));
  ASSERT_TRUE(SetFileAttributesW((temp + L"kept.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteFileBytes(install.copy(), "an older copy"));
  ASSERT_TRUE(SetFileAttributesW(install.copy().c_str(), FILE_ATTRIBUTE_READONLY));
  // Half a copy that a killed start left: the launcher's own, removed.
  const std::wstring leftover = temp + L"~000000aa000000bb00000001.tmp";
  ASSERT_TRUE(WriteFileBytes(leftover, "half a launcher"));

  ASSERT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L""), 30000));
  ASSERT_TRUE(WaitForFrameWindows(1, 30000)) << "the copy did not run";
  EXPECT_TRUE(Contains(install.Log(), L"INFO:filename: " + install.copy()));
  CloseAllLaunchers();
  EXPECT_EQ("mine", ReadFileBytes(temp + L"notes.txt"));
  EXPECT_EQ("a saved game", ReadFileBytes(temp + L"saves\\slot1.dat"));
  EXPECT_EQ("read-only", ReadFileBytes(temp + L"kept.txt"));
  EXPECT_TRUE(ReadFileBytes(install.launcher()) == ReadFileBytes(install.copy()));
  EXPECT_FALSE(FileExists(leftover));
  SetFileAttributesW((temp + L"kept.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The system box of a start that cannot go on; none after the time.
HWND WaitForStartBox(DWORD timeoutMs) {
  const DWORD begin = GetTickCount();
  for (;;) {
    HWND box = FindWindowW(L"#32770", L"Brevanix");
    if (box != nullptr && IsWindowVisible(box)) return box;
    if (GetTickCount() - begin > timeoutMs) return nullptr;
    Sleep(50);
  }
}

// The installation's launcher cannot be started and cannot be put back (a
// folder has its name): the copy in "temp" says so in a box instead of
// ending in silence, and writes nothing into "temp".
TEST_F(LauncherInstanceTest, AHandOverThatCannotBeDoneShowsABox) {
  Installation install(L"Game");
  const std::wstring temp = install.root() + L"temp\\";
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(install.launcher().c_str(), install.copy().c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((install.root() + L"Brevanix.dll").c_str(), (temp + L"Brevanix.dll").c_str(), FALSE));
  ASSERT_TRUE(DeleteFileW(install.launcher().c_str()));
  ASSERT_TRUE(CreateDirectoryW(install.launcher().c_str(), nullptr));

  HANDLE copy = StartProgram(install.copy(), L"");
  ASSERT_NE(nullptr, copy);
  const HWND box = WaitForStartBox(30000);
  if (box == nullptr) CloseAllLaunchers();
  ASSERT_NE(nullptr, box) << "no box";
  wchar_t text[1024] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 1024);
  EXPECT_NE(std::wstring::npos, std::wstring(text).find(install.launcher())) << "the box does not name the launcher";
  SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(0, WaitAndClose(copy, 30000));
  const std::vector<std::wstring> log = install.Log();
  EXPECT_EQ(1u, CountStarting(log, L"ERROR:hand-over to the installation's launcher failed, sys error : "));
  EXPECT_TRUE(FrameWindows().empty());
  std::vector<std::wstring> inTemp = FolderEntries(temp);
  std::sort(inTemp.begin(), inTemp.end());
  EXPECT_EQ((std::vector<std::wstring>{L"Brevanix.dll", L"Brevanix.exe"}), inTemp);
  RemoveDirectoryW(install.launcher().c_str());
}

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A window of this test process, the "running launcher" that gets raised.
class OwnWindow {
 public:
  OwnWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RaisedByALauncher";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, L"RaisedByALauncher", L"running", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
  }
  ~OwnWindow() { DestroyWindow(window_); }
  HWND get() const { return window_; }
  void Pump() const {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

 private:
  HWND window_;
};

// A named 4-byte mapping holding a process id.
class ProcessIdMapping {
 public:
  ProcessIdMapping(const std::wstring& name, DWORD processId) {
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), name.c_str());
    void* view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
    *static_cast<DWORD*>(view) = processId;
    UnmapViewOfFile(view);
  }
  ~ProcessIdMapping() { CloseHandle(mapping_); }

 private:
  HANDLE mapping_;
};

TEST_F(LauncherInstanceTest, ForeignInstanceWindowIsRestoredInsteadOfStartingTwice) {
  ASSERT_TRUE(LoadResourceLibrary(L"Brevanix.dll"));
  const std::wstring foreignName = LoadResourceText(IDS_FOREIGN_INSTANCE_MAPPING);
  FreeResourceLibrary();
  OwnWindow running;
  ShowWindow(running.get(), SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(running.get()));
  ProcessIdMapping foreign(foreignName, GetCurrentProcessId());

  Installation install(L"Game");
  ASSERT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L""), 30000));
  // The copy raises this process's window and ends without a window of its
  // own; the window's state tells (focus is not reliable without a window
  // manager).
  bool restored = false;
  for (int i = 0; i < 600 && !restored; ++i) {
    running.Pump();
    restored = !IsIconic(running.get()) && IsWindowVisible(running.get());
    if (!restored) Sleep(50);
  }
  EXPECT_TRUE(restored);
  // Raising sends messages to this thread's window: keep answering them until
  // the copy has ended.
  bool ended = false;
  for (int i = 0; i < 1500 && !ended; ++i) {
    running.Pump();
    ended = !LauncherRunning();
    if (!ended) Sleep(20);
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(FrameWindows().empty());
}

TEST_F(LauncherInstanceTest, LauncherIdMappingWithoutWindowIsLookedAtBoundedThenRaised) {
  ConfigureLauncherLog(TestProgramFolder() + L"instance_test_log\\");
  ASSERT_TRUE(LoadResourceLibrary(L"Brevanix.dll"));
  const std::wstring launcherIdName = LoadResourceText(IDS_LAUNCHER_ID_MAPPING);
  OwnWindow running;
  {
    // Held by a "launcher" (this process) that shows no window yet: the
    // look is repeated with pauses and given up after the bound.
    ProcessIdMapping held(launcherIdName, GetCurrentProcessId());
    FILETIME created, ended, kernelBefore, userBefore, kernelAfter, userAfter;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernelBefore, &userBefore);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(RaiseRunningLauncher(1500, 100));
    const DWORD elapsed = GetTickCount() - start;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernelAfter, &userAfter);
    EXPECT_GE(elapsed, 1500u);
    EXPECT_LT(elapsed, 10000u);
    // Pauses, not a busy loop: the thread used little of that time.
    const ULONGLONG used = (Ticks(userAfter) - Ticks(userBefore)) / 10000;
    EXPECT_LT(used, 750u);
    const std::vector<std::wstring> log =
        LogLines(TestProgramFolder() + L"instance_test_log\\AutoUpdate.log.1");
    EXPECT_TRUE(Contains(log, L"ERROR:launcher id mapping held by a launcher without a window for 1500 ms, start goes on"));

    // Once it shows its window, that window is raised and the start ends.
    ShowWindow(running.get(), SW_SHOWMINIMIZED);
    EXPECT_TRUE(RaiseRunningLauncher(1500, 100));
    running.Pump();
    EXPECT_FALSE(IsIconic(running.get()));
  }
  // Nobody holds it: this process publishes its own id.
  ShowWindow(running.get(), SW_HIDE);
  EXPECT_FALSE(RaiseRunningLauncher(1500, 100));
  HANDLE published = OpenFileMappingW(FILE_MAP_READ, FALSE, launcherIdName.c_str());
  ASSERT_NE(nullptr, published);
  const void* view = MapViewOfFile(published, FILE_MAP_READ, 0, 0, sizeof(DWORD));
  EXPECT_EQ(GetCurrentProcessId(), *static_cast<const DWORD*>(view));
  UnmapViewOfFile(view);
  CloseHandle(published);
  ReleaseLauncherIdMapping();
  EXPECT_EQ(nullptr, OpenFileMappingW(FILE_MAP_READ, FALSE, launcherIdName.c_str()));
  FreeResourceLibrary();
}

TEST(LauncherCommandLines, ProgramQuotedAndArgumentsKept) {
  EXPECT_EQ(L"\"C:\\Game Folder\\temp\\Brevanix.exe\" -c update",
            LauncherCommandLineFor(L"C:\\Game Folder\\temp\\Brevanix.exe", L"-c update", L""));
  EXPECT_EQ(L"\"C:\\G\\Brevanix.exe\" -r Restart -backdownload",
            LauncherCommandLineFor(L"C:\\G\\Brevanix.exe", L"-r Restart", L"-backdownload"));
  // Whatever the pass-through text holds, the started launcher reads it back
  // as that one text and nothing else.
  const wchar_t* texts[] = {L"plain", L"two words", L"say \"hi\"", L"trail\\", L"a\\\\\"b", L"\" -u update \"",
                            L"tab\there"};
  for (const wchar_t* text : texts) {
    const std::wstring line = LauncherCommandLineFor(L"C:\\G F\\Brevanix.exe", L"-c update", text);
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_EQ(4, count) << text;
    EXPECT_EQ(std::wstring(L"C:\\G F\\Brevanix.exe"), arguments[0]);
    EXPECT_EQ(std::wstring(L"-c"), arguments[1]);
    EXPECT_EQ(std::wstring(L"update"), arguments[2]);
    EXPECT_EQ(std::wstring(text), arguments[3]);
    LocalFree(arguments);
  }
}

TEST(LauncherCommandLines, OuterLauncherOfACopy) {
  EXPECT_EQ(L"D:\\Game\\Brevanix.exe", OuterLauncherPath(L"D:\\Game\\temp\\Brevanix.exe", L"Brevanix.exe"));
  EXPECT_EQ(L"D:\\My temp\\Brevanix.exe", OuterLauncherPath(L"D:\\My temp\\temp\\Brevanix.exe", L"Brevanix.exe"));
  EXPECT_EQ(L"D:\\Game\\Brevanix.exe", OuterLauncherPath(L"D:\\Game\\Brevanix.exe", L"Brevanix.exe"));
  EXPECT_EQ(L"D:\\Game\\Brevanix.exe", OuterLauncherPath(L"D:\\Game\\Temp\\Brevanix.exe", L"Brevanix.exe"));
  EXPECT_EQ(L"D:\\Game\\mytemp\\Brevanix.exe", OuterLauncherPath(L"D:\\Game\\mytemp\\Brevanix.exe", L"Brevanix.exe"));
}

}  // namespace
