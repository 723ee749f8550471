// The whole self-update chain of launcher processes against the update-engine
// nginx hosts: the player's start in an installation whose launcher is out of
// date, its copy in "temp" started with "-c update", the update that brings a
// new launcher through "backup\", the outer launcher restarted with
// "-r Restart" and the player's arguments, its copy started with
// "-u update", and that update ending with status 0. The headless launcher
// stands in for the window (it presses the start button itself).
#include <gtest/gtest.h>
#include <windows.h>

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

bool WaitForLogLine(const std::wstring& path, const std::wstring& start, DWORD timeoutMs) {
  const DWORD begin = GetTickCount();
  for (;;) {
    for (const std::wstring& line : LogLines(path)) {
      if (line.compare(0, start.size(), start) == 0) return true;
    }
    if (GetTickCount() - begin > timeoutMs) return false;
    Sleep(100);
  }
}

TEST(LauncherChain, SelfUpdateRestartsTheOuterLauncherWithItsArgumentsAndUpdatesToTheEnd) {
  UpdateServers servers;
  ASSERT_TRUE(servers.ready()) << "run through run_with_update_servers.sh";
  ASSERT_TRUE(WaitForNoLauncher(30000));
  Installation install(L"Game Folder");
  // The installed launcher is an older build: the same program with other bytes.
  ASSERT_TRUE(WriteFileBytes(install.launcher(), ReadFileBytes(install.launcher()) + std::string(64, 'o')));

  const std::wstring scenario = L"selfchain";
  auto host = [&](UpdateServers::Host h) {
    return L"http://127.0.0.1:" + std::to_wstring(servers.port(h)) + L"/" + scenario;
  };
  const std::wstring bases = L"||||" + host(UpdateServers::A) + L"/vokl_mini/exefile|" + host(UpdateServers::B) +
                             L"/vokl_mini/exefile|||" + host(UpdateServers::C) + L"/vokl_mini/|" +
                             host(UpdateServers::D) + L"/vokl_mini/|";
  SetEnvironmentVariableW(L"BREVANIX_TEST_BASES", bases.c_str());
  SetEnvironmentVariableW(L"BREVANIX_TEST_UPDATE_IDS", L"1,2");
  SetEnvironmentVariableW(L"BREVANIX_TEST_PRESS_START", L"1");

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

}  // namespace
