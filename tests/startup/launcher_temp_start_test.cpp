// The real Brevanix.exe started as a taskbar pin of the running launcher (or
// a double-click in "temp") starts it: temp\Brevanix.exe, the copy that an
// earlier start left there, with no switch. The player presses the start
// button with real input; the launcher must update the installation, start
// its game and close, and "temp" must hold the launcher's copy alone. The
// servers and the installation are those of the launcher's end-to-end test
// (run_launcher_end_to_end.sh): the "chinese" release on the test build's
// update hosts, an installation with temp\Brevanix.exe, the stand-in game and
// local.ini naming server "Aster".
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "player_input.h"
#include "process_windows.h"
#include "screen_capture.h"
#include "x_screenshot.h"

namespace {

constexpr DWORD kWindowWaitMs = 120000;
constexpr DWORD kUpdateWaitMs = 240000;
constexpr int kStartUpdateButton = 1012;  // the main window's start-update button
const wchar_t kFrameTitle[] = L"Varnholt";
const wchar_t kMessageBoxTitle[] = L"\u6D88\u606F";  // "消息", the launcher's message box

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& start) {
  return text.size() >= start.size() &&
         CompareStringOrdinal(text.c_str(), static_cast<int>(start.size()), start.c_str(),
                              static_cast<int>(start.size()), TRUE) == CSTR_EQUAL;
}

// The program file of a running process, or an empty text.
std::wstring ProgramOf(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return std::wstring();
  wchar_t image[MAX_PATH * 2] = {};
  DWORD length = MAX_PATH * 2;
  const bool read = QueryFullProcessImageNameW(process, 0, image, &length) != 0;
  CloseHandle(process);
  return read ? std::wstring(image, length) : std::wstring();
}

// Ids of the running processes whose program lies below the folder.
std::vector<DWORD> ProcessesBelow(const std::wstring& folder) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (StartsWithIgnoringCase(ProgramOf(entry.th32ProcessID), folder)) found.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return found;
}

// Ends what this test started and left running, by id.
void EndProcessesBelow(const std::wstring& folder) {
  for (DWORD id : ProcessesBelow(folder)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) continue;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
  }
}

template <class Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
  const DWORD begin = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - begin > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

HWND LauncherBox() { return FindProgramWindow(L"Brevanix.exe", kMessageBoxTitle); }

TEST(LauncherTempStart, AStartOfTheCopyInTempUpdatesTheInstallationAndStartsTheGame) {
  const std::wstring install = Environment(L"LAUNCHER_E2E_INSTALL");
  const std::wstring release = Environment(L"LAUNCHER_E2E_RELEASE");
  ASSERT_FALSE(install.empty() || release.empty()) << "run through run_launcher_end_to_end.sh";
  const std::wstring temp = install + L"temp\\";
  // The installation's own launcher, of which temp\ holds the copy.
  ASSERT_TRUE(CopyFileW((temp + L"Brevanix.exe").c_str(), (install + L"Brevanix.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((temp + L"Brevanix.dll").c_str(), (install + L"Brevanix.dll").c_str(), FALSE));

  // The player's start of temp\Brevanix.exe, in that folder, with no switch.
  const std::wstring program = temp + L"Brevanix.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, temp.c_str(),
                             &startup, &process));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // The window comes up idle, with the zone list loaded.
  HWND frame = nullptr;
  HWND main = nullptr;
  HWND button = nullptr;
  const bool shown = WaitUntil(
      [&] {
        if (LauncherBox() != nullptr) return true;
        frame = FindProgramWindow(L"Brevanix.exe", kFrameTitle);
        main = frame != nullptr ? FindOwnedWindow(frame) : nullptr;
        button = main != nullptr ? GetDlgItem(main, kStartUpdateButton) : nullptr;
        return button != nullptr && IsWindowVisible(button);
      },
      kWindowWaitMs);
  if (!shown || LauncherBox() != nullptr) EndProcessesBelow(install);
  ASSERT_TRUE(shown) << "the launcher's window never showed";
  ASSERT_EQ(nullptr, LauncherBox()) << "the launcher showed a message instead of its window";
  // The window is the copy's in the installation's own "temp", no deeper.
  DWORD windowProcess = 0;
  GetWindowThreadProcessId(frame, &windowProcess);
  EXPECT_EQ(Narrow(program), Narrow(ProgramOf(windowProcess)));
  RECT frameRect = {};
  GetWindowRect(frame, &frameRect);
  const Picture idle = CaptureXScreen(frameRect);
  if (IsWindowVisible(frame)) SaveScreenshotPng(idle, L"launcher_temp_start.png");

  // The start button, pressed as a player does: nothing lies above it.
  const POINT centre = CentreOf(button);
  HWND atCentre = WindowFromPoint(centre);
  EXPECT_TRUE(atCentre == button || IsChild(button, atCentre)) << "another window lies above the start button";
  ASSERT_TRUE(MoveMouseTo(centre));
  PressLeft();
  ReleaseLeft();

  // It updates, starts the game and closes by itself; a message box would be
  // a failure (the update's or the game start's).
  HWND box = nullptr;
  const bool ended = WaitUntil(
      [&] {
        box = LauncherBox();
        return box != nullptr || ProcessesBelow(install + L"temp\\").empty();
      },
      kUpdateWaitMs);
  std::wstring boxText;
  if (box != nullptr) {
    wchar_t text[512] = {};
    EnumChildWindows(
        box,
        [](HWND child, LPARAM out) -> BOOL {
          wchar_t part[256] = {};
          GetWindowTextW(child, part, 256);
          wcsncat(reinterpret_cast<wchar_t*>(out), part, 255 - wcslen(reinterpret_cast<wchar_t*>(out)));
          return TRUE;
        },
        reinterpret_cast<LPARAM>(text));
    boxText = text;
  }
  EndProcessesBelow(install + L"temp\\");
  EXPECT_TRUE(ended) << "the launcher did not end";
  EXPECT_EQ(nullptr, box) << "a message box: " << testing::PrintToString(boxText);

  const std::wstring record = install + L"System\\Pelmora.command_line.txt";
  if (ended && box == nullptr) WaitUntil([&] { return FileExists(record); }, kUpdateWaitMs);
  const std::string game = ReadFileBytes(record);
  EXPECT_NE(game.find("-updated -zone=Aster"), std::string::npos) << game;
  for (const wchar_t* file : {L"data/a.dat", L"data/sub/b.dat", L"system/ro.ini", L"res/r1.pak", L"ui/誠意.png",
                              L"res/謀略 包.pak", L"hashfile.ini"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(file)));
    const std::string published = ReadFileBytes(release + file);
    EXPECT_FALSE(published.empty()) << "the release lacks the file";
    EXPECT_EQ(published, ReadFileBytes(install + file));
  }
  // "temp" holds the launcher's copy, nothing of the release, no "temp" of
  // its own.
  EXPECT_EQ((std::vector<std::wstring>{L"Brevanix.dll", L"Brevanix.exe"}), FolderEntries(temp));
  EndProcessesBelow(install);
}

}  // namespace
