// Brevanix.exe as the player's launcher copy runs it: "-u update" from the
// "temp" folder of a fresh installation, against the update-engine tests'
// servers on loopback (the test build's update hosts). The window refreshes
// the zone list, selects the server used last, updates, and at status 0
// starts the game (the stand-in System\Pelmora.exe, which records its
// command line) and closes. The test only watches from outside: the window
// on the screen, the log, the installed files and the game's record.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "log_lines.h"
#include "process_windows.h"
#include "screen_capture.h"
#include "x_screenshot.h"

namespace {

constexpr DWORD kUpdateWaitMs = 240000;

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

TEST(LauncherEndToEnd, UpdatesFromItsWindowAndStartsTheGame) {
  // The installation holds temp\Brevanix.exe with its resource library, the
  // stand-in game and local.ini naming server "Aster" as the last used.
  const std::wstring install = Environment(L"LAUNCHER_E2E_INSTALL");
  const std::wstring release = Environment(L"LAUNCHER_E2E_RELEASE");
  ASSERT_FALSE(install.empty() || release.empty()) << "run through run_launcher_end_to_end.sh";
  const std::wstring temp = install + L"temp\\";

  const std::wstring program = temp + L"Brevanix.exe";
  std::wstring commandLine = L"\"" + program + L"\" -u update";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             temp.c_str(), &startup, &process));
  CloseHandle(process.hThread);

  // The window comes up; while it is on the screen, it is photographed.
  HWND frame = nullptr;
  const DWORD begin = GetTickCount();
  while (frame == nullptr && GetTickCount() - begin < kUpdateWaitMs &&
         WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    frame = FindProcessWindow(process.dwProcessId, L"Varnholt");
  }
  if (frame != nullptr) {
    RECT rect = {};
    GetWindowRect(frame, &rect);
    const Picture shot = CaptureXScreen(rect);
    if (IsWindowVisible(frame)) SaveScreenshotPng(shot, L"launcher_end_to_end.png");
  }
  EXPECT_NE(frame, nullptr) << "the launcher's window never showed";

  // The launcher ends by itself once it has started the game.
  ASSERT_EQ(WaitForSingleObject(process.hProcess, kUpdateWaitMs), WAIT_OBJECT_0) << "the launcher did not end";
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);

  // The launcher does not wait for the game, which writes its record whole.
  const std::wstring record = install + L"System\\Pelmora.command_line.txt";
  for (DWORD waited = 0; !FileExists(record) && waited < kUpdateWaitMs; waited += 50) Sleep(50);
  const std::string game = ReadFileBytes(record);
  EXPECT_NE(game.find("-updated -zone=Aster -host=127.0.0.1:7101"), std::string::npos) << game;
  // Chinese names among them: the lists are in code page 936, and the GBK
  // form of 誠 and 淺 ends in the byte of "\".
  for (const wchar_t* file : {L"data/a.dat", L"data/sub/b.dat", L"data/sub/deep/c.bin", L"system/ro.ini",
                              L"res/r1.pak", L"res/r2.pak", L"res/r3.pak", L"ui/誠意.png", L"data/淺色/背景 图.map",
                              L"数据/新 文件.dat", L"res/謀略 包.pak", L"res/资源.pak"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(file)));
    const std::string published = ReadFileBytes(release + file);
    EXPECT_FALSE(published.empty()) << "the release lacks the file";
    EXPECT_EQ(ReadFileBytes(install + file), published);
  }
  // The zone list came from the zone-list server.
  EXPECT_TRUE(FileExists(install + L"zone_info.xml"));
  // The copy's start-up, then its window's closing after the game start.
  const std::vector<std::wstring> log = LogLines(install + L"log\\AutoUpdate.log.1");
  const std::vector<std::wstring> start = {L"INFO:PARAM OUT:-u", L"INFO:nupdate: 3", L"INFO:filename: " + program,
                                           L"INFO:create mutex sucess", L"INFO:argc:3"};
  ASSERT_GE(log.size(), start.size());
  EXPECT_EQ(std::vector<std::wstring>(log.begin(), log.begin() + start.size()), start);
  bool closed = false;
  for (const std::wstring& line : log) closed = closed || line == L"INFO:CAutoUpdateDlg::OnNotifyClose called!";
  EXPECT_TRUE(closed);
}

}  // namespace
