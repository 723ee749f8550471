// Chains of launcher processes against the update-engine nginx hosts. The
// whole self-update chain: the player's start in an installation whose
// launcher is out of date, its copy in "temp" started with "-c update", the
// update that brings a new launcher through "backup\", the outer launcher
// restarted with "-r Restart" and the player's arguments, its copy started
// with "-u update", and that update ending with status 0. A start of the copy
// in "temp" itself, and a kill during the copy of the new launcher. The
// headless launcher stands in for the window (it presses the start button
// itself).
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "launcher_process.h"
#include "log_lines.h"
#include "update_servers.h"

namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// True when `expected` appears in `lines` in this order (other lines between).
bool InOrder(const std::vector<std::wstring>& lines, const std::vector<std::wstring>& expected, std::wstring& missing) {
  std::size_t at = 0;
  for (const std::wstring& line : expected) {
    while (at < lines.size() && lines[at] != line) ++at;
    if (at == lines.size()) {
      missing = line;
      return false;
    }
    ++at;
  }
  return true;
}

// Waits until one of the log files holds a line that begins so.
bool WaitForLogLine(const std::vector<std::wstring>& paths, const std::wstring& start, DWORD timeoutMs) {
  const DWORD begin = GetTickCount();
  for (;;) {
    for (const std::wstring& path : paths) {
      for (const std::wstring& line : LogLines(path)) {
        if (line.compare(0, start.size(), start) == 0) return true;
      }
    }
    if (GetTickCount() - begin > timeoutMs) return false;
    Sleep(100);
  }
}
bool WaitForLogLine(const std::wstring& path, const std::wstring& start, DWORD timeoutMs) {
  return WaitForLogLine(std::vector<std::wstring>{path}, start, timeoutMs);
}

// Points the launchers this test starts at a scenario of the update-engine
// hosts; a launcher started with "-c update" presses the start button itself.
void UseScenario(const UpdateServers& servers, const std::wstring& scenario) {
  auto host = [&](UpdateServers::Host h) {
    return L"http://127.0.0.1:" + std::to_wstring(servers.port(h)) + L"/" + scenario;
  };
  const std::wstring bases = L"||||" + host(UpdateServers::A) + L"/vokl_mini/exefile|" + host(UpdateServers::B) +
                             L"/vokl_mini/exefile|||" + host(UpdateServers::C) + L"/vokl_mini/|" +
                             host(UpdateServers::D) + L"/vokl_mini/|";
  SetEnvironmentVariableW(L"BREVANIX_TEST_BASES", bases.c_str());
  SetEnvironmentVariableW(L"BREVANIX_TEST_UPDATE_IDS", L"1,2");
  SetEnvironmentVariableW(L"BREVANIX_TEST_PRESS_START", L"1");
}

// The one-move replacement's temporary files ("~", 24 hexadecimal digits,
// ".tmp") in a folder.
std::vector<std::wstring> TemporaryFilesIn(const std::wstring& folder) {
  std::vector<std::wstring> found;
  for (const std::wstring& name : FolderEntries(folder)) {
    if (name.size() == 29 && name[0] == L'~' && name.compare(25, 4, L".tmp") == 0) found.push_back(name);
  }
  return found;
}

std::int64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Ends the launcher processes that run from the installation at once, as a
// crash or the task manager does, by their ids; the number ended.
int KillLaunchersIn(const std::wstring& root) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  int killed = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, L"Brevanix.exe") != 0) continue;
    HANDLE process =
        OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (!process) continue;
    wchar_t image[MAX_PATH * 2] = {};
    DWORD length = MAX_PATH * 2;
    if (QueryFullProcessImageNameW(process, 0, image, &length) &&
        CompareStringOrdinal(image, static_cast<int>(root.size()), root.c_str(), static_cast<int>(root.size()),
                             TRUE) == CSTR_EQUAL &&
        TerminateProcess(process, 9)) {
      ++killed;
      WaitForSingleObject(process, 30000);
    }
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return killed;
}

TEST(LauncherChain, SelfUpdateRestartsTheOuterLauncherWithItsArgumentsAndUpdatesToTheEnd) {
  UpdateServers servers;
  ASSERT_TRUE(servers.ready()) << "run through run_with_update_servers.sh";
  ASSERT_TRUE(WaitForNoLauncher(30000));
  Installation install(L"Game Folder");
  // The installed launcher is an older build: the same program with other bytes.
  ASSERT_TRUE(WriteFileBytes(install.launcher(), ReadFileBytes(install.launcher()) + std::string(64, 'o')));

  UseScenario(servers, L"selfchain");

  EXPECT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L"-zone \"east 2\""), 30000));
  ASSERT_TRUE(WaitForLogLine(install.root() + L"log\\AutoUpdate.log.1", L"INFO:headless frame: update status", 180000));
  ASSERT_TRUE(WaitForNoLauncher(30000));

  const std::wstring arguments = ThroughCodePage(L"INFO:检测Brevanix启动参数开始 ") + L"-zoneeast 2";
  const std::wstring copyStep = ThroughCodePage(L"INFO:启动Brevanix,准备复制本身到temp目录");
  const std::vector<std::wstring> expected = {
      // The player's start in the installation.
      L"INFO:PARAM OUT:-zone", L"INFO:nupdate: 0", L"INFO:filename: " + install.launcher(), arguments, copyStep,
      // Its copy in "temp", which updates and restarts the outer launcher.
      L"INFO:PARAM OUT:-c", L"INFO:nupdate: 1", L"INFO:filename: " + install.copy(), L"INFO:create mutex sucess",
      arguments, ThroughCodePage(L"INFO:由于此次升级程序本身，所以需要重新启动外面的最新Brevanix.exe"),
      // The new outer launcher, after the copy ended.
      L"INFO:PARAM OUT:-r", L"INFO:nupdate: 2", L"INFO:filename: " + install.launcher(), L"INFO:create mutex sucess",
      arguments, copyStep,
      // Its copy, which updates at once.
      L"INFO:PARAM OUT:-u", L"INFO:nupdate: 3", L"INFO:filename: " + install.copy(), L"INFO:create mutex sucess",
      arguments, L"INFO:download thread tun return", L"INFO:headless frame: update status 0"};
  const std::vector<std::wstring> log = install.Log();
  std::wstring missing;
  EXPECT_TRUE(InOrder(log, expected, missing)) << "missing or out of order: " << Narrow(missing);
  for (const std::wstring& line : log) {
    EXPECT_NE(ThroughCodePage(L"ERROR:重新启动外面的最新Brevanix.exe,失败"), line);
    EXPECT_EQ(std::wstring::npos, line.find(L"backup file copy error")) << Narrow(line);
  }

  const std::string released = ReadFileBytes(servers.ReleaseFile("selfchain", L"Brevanix.exe"));
  ASSERT_FALSE(released.empty());
  EXPECT_TRUE(released == ReadFileBytes(install.launcher()));
  EXPECT_TRUE(released == ReadFileBytes(install.root() + L"backup\\Brevanix.exe"));
  EXPECT_TRUE(released == ReadFileBytes(install.copy()));
  for (const wchar_t* file : {L"data\\a.dat", L"res\\r1.pak"}) {
    EXPECT_EQ(ReadFileBytes(servers.ReleaseFile("selfchain", file)), ReadFileBytes(install.root() + file))
        << Narrow(file);
  }
}

// A start of the launcher's own copy in "temp" (a taskbar pin of the running
// launcher, a double-click there) acts on the installation: the
// installation's launcher takes over with the player's arguments, and "temp"
// holds the launcher's copy alone afterwards, no second "temp" level and no
// file of the release.
TEST(LauncherChain, AStartOfTheCopyInTempUpdatesTheInstallationNotTemp) {
  UpdateServers servers;
  ASSERT_TRUE(servers.ready()) << "run through run_with_update_servers.sh";
  ASSERT_TRUE(WaitForNoLauncher(30000));
  Installation install(L"Game Folder");
  // The copy an earlier start left in "temp".
  const std::wstring temp = install.root() + L"temp\\";
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(install.launcher().c_str(), install.copy().c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((install.root() + L"Brevanix.dll").c_str(), (temp + L"Brevanix.dll").c_str(), FALSE));
  UseScenario(servers, L"selfchain");

  EXPECT_EQ(0, WaitAndClose(StartProgram(install.copy(), L"-zone \"east 2\""), 30000));
  // Where the update ended, wherever its log went.
  ASSERT_TRUE(WaitForLogLine({install.root() + L"log\\AutoUpdate.log.1", temp + L"log\\AutoUpdate.log.1"},
                             L"INFO:headless frame: update status", 180000));
  ASSERT_TRUE(WaitForNoLauncher(30000));

  const std::wstring arguments = ThroughCodePage(L"INFO:检测Brevanix启动参数开始 ") + L"-zoneeast 2";
  const std::vector<std::wstring> expected = {
      // The player's start of the copy in "temp".
      L"INFO:PARAM OUT:-zone", L"INFO:nupdate: 0", L"INFO:filename: " + install.copy(), arguments,
      L"INFO:started in the installation's temp folder, handing over to " + install.launcher(),
      // The installation's launcher, as if the player had started it.
      L"INFO:PARAM OUT:-zoneeast 2", L"INFO:nupdate: 0", L"INFO:filename: " + install.launcher(), arguments,
      ThroughCodePage(L"INFO:启动Brevanix,准备复制本身到temp目录"),
      // Its copy in "temp", which updates the installation.
      L"INFO:PARAM OUT:-c", L"INFO:nupdate: 1", L"INFO:filename: " + install.copy(), arguments,
      L"INFO:download thread tun return", L"INFO:headless frame: update status 0"};
  const std::vector<std::wstring> log = install.Log();
  std::wstring missing;
  EXPECT_TRUE(InOrder(log, expected, missing)) << "missing or out of order: " << Narrow(missing);

  for (const wchar_t* file : {L"data\\a.dat", L"res\\r1.pak", L"hashfile.ini"}) {
    EXPECT_EQ(ReadFileBytes(servers.ReleaseFile("selfchain", file)), ReadFileBytes(install.root() + file))
        << Narrow(file);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"Brevanix.dll", L"Brevanix.exe"}), FolderEntries(temp));
  EXPECT_TRUE(ReadFileBytes(install.launcher()) == ReadFileBytes(install.copy()));
}

// The update's copy of a new launcher over the installed one, cut by a kill
// (a crash, the task manager) at its most exposed moment: the
// installed launcher is whole, old or new, and starts; that start finishes
// the update and nothing of the cut copy stays.
TEST(LauncherChain, AKillDuringTheCopyOfTheNewLauncherLeavesAWholeLauncherThatStarts) {
  UpdateServers servers;
  ASSERT_TRUE(servers.ready()) << "run through run_with_update_servers.sh";
  ASSERT_TRUE(WaitForNoLauncher(30000));
  Installation install(L"Game Folder");
  const std::string old = ReadFileBytes(install.launcher()) + std::string(64, 'o');
  ASSERT_TRUE(WriteFileBytes(install.launcher(), old));
  const std::string released = ReadFileBytes(servers.ReleaseFile("selfchainbig", L"Brevanix.exe"));
  ASSERT_GT(released.size(), 256u << 20);
  UseScenario(servers, L"selfchainbig");

  EXPECT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L""), 30000));
  // The copy has begun once the installed launcher changes or a temporary
  // file appears beside it; the launcher is killed right then.
  const DWORD begin = GetTickCount();
  bool copying = false;
  while (!copying && GetTickCount() - begin < 240000) {
    copying = FileSize(install.launcher()) != static_cast<std::int64_t>(old.size()) ||
              !TemporaryFilesIn(install.root()).empty();
    if (!copying) Sleep(1);
  }
  const int killed = KillLaunchersIn(install.root());
  ASSERT_TRUE(copying) << "the new launcher was never copied into place";
  EXPECT_EQ(1, killed);
  ASSERT_TRUE(WaitForNoLauncher(30000));

  const std::string afterKill = ReadFileBytes(install.launcher());
  EXPECT_TRUE(afterKill == old || afterKill == released)
      << "the installed launcher is cut: " << afterKill.size() << " bytes of " << old.size() << " or "
      << released.size();
  // The kill came before the copy ended: the new launcher is not in place.
  EXPECT_TRUE(afterKill == old);

  // The player starts the launcher again: it runs and finishes the update.
  EXPECT_EQ(0, WaitAndClose(StartProgram(install.launcher(), L""), 30000));
  ASSERT_TRUE(WaitForLogLine(install.root() + L"log\\AutoUpdate.log.1", L"INFO:headless frame: update status",
                             240000));
  ASSERT_TRUE(WaitForNoLauncher(30000));
  std::wstring ending;
  for (const std::wstring& line : LogLines(install.root() + L"log\\AutoUpdate.log.1")) {
    if (line.find(L"headless frame: update status") != std::wstring::npos) ending = line;
  }
  EXPECT_EQ(L"INFO:headless frame: update status 0", ending);
  EXPECT_TRUE(released == ReadFileBytes(install.launcher()));
  for (const wchar_t* file : {L"data\\a.dat", L"res\\r1.pak"}) {
    EXPECT_EQ(ReadFileBytes(servers.ReleaseFile("selfchainbig", file)), ReadFileBytes(install.root() + file))
        << Narrow(file);
  }
  EXPECT_EQ(std::vector<std::wstring>{}, TemporaryFilesIn(install.root()));
}

}  // namespace
