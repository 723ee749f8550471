// The launcher's main job played from outside, as a player does it:
//
//   launcher_demo INSTALL SHOTS RESULT [SERVER_ROW [TIMEOUT_SECONDS]]
//
// Starts INSTALL\Brevanix.exe without a switch (the player's start), waits
// for the window of its copy in temp, photographs the idle window, clicks the
// server on row SERVER_ROW of the server tree (from 1; default 2) and the
// start-update button with real input, photographs the window while it
// updates, and waits until every launcher process has ended. Meanwhile it
// sends the main window WM_NULL every 10 ms and keeps the worst answer time,
// and reads the launcher's peak memory. When the stand-in game shows its
// window (System\Pelmora.stay), that is photographed and closed. A message
// box of the launcher (a failed update) is photographed, read and closed,
// and the launcher closed with its close button.
//
// The pictures go to SHOTS as idle.png, busy.png and done.png; RESULT gets
// "key=value" lines in UTF-8 (see WriteResult). Exit code 0 when the game was
// started and every launcher process ended.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "player_input.h"
#include "process_windows.h"
#include "screen_capture.h"
#include "update_status.h"
#include "window_test_support.h"
#include "x_screenshot.h"

namespace {

constexpr int kStartUpdateButton = 1012;
constexpr int kUpdatingIndicator = 1019;
constexpr int kCloseButton = 1017;
constexpr int kTotalProgressText = 1015;
constexpr std::chrono::milliseconds kWindowWaitMs{120000};
constexpr std::chrono::milliseconds kReactionWaitMs{10000};

struct Args {
  std::wstring install;
  std::wstring shots;
  std::wstring result;
  int serverRow = 2;
  DWORD timeoutMs = 600000;
};

double MillisecondsSince(const LARGE_INTEGER& from) {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

// Ids of the running processes whose program has that file name.
std::vector<DWORD> ProcessesNamed(const wchar_t* name) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, name) == 0) found.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return found;
}

bool SamePicture(const Picture& a, const Picture& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

RECT WindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return rect;
}

// The screen over the frame once two pictures a moment apart agree: the
// window has drawn everything it had to draw (the server tree's round trips
// come from probe threads).
Picture SettledPicture(HWND frame) {
  Picture last = CaptureXScreen(WindowRect(frame));
  for (int i = 0; i < 8; ++i) {
    Sleep(500);
    Picture next = CaptureXScreen(WindowRect(frame));
    if (SamePicture(last, next)) return next;
    last = std::move(next);
  }
  return last;
}

bool Save(const Picture& picture, const std::wstring& path) {
  return picture.width > 0 && WritePng(picture, path);
}

// Clicks a point of the screen with real input.
void ClickAt(POINT point) {
  MoveMouseTo(point);
  PressLeft();
  ReleaseLeft();
}

// What the outside sees of one launcher run.
struct Observed {
  std::atomic<HWND> mainWindow{nullptr};
  std::atomic<bool> stopPinging{false};
  std::atomic<double> worstAnswerMs{0};
  std::atomic<long> answers{0};
  SIZE_T peakWorkingSet = 0;
  SIZE_T peakPrivate = 0;
  int launcherStarts = 0;
  std::wstring serverClick = L"input";
  std::wstring startClick = L"input";
  std::wstring failureText;
  int busyPercent = -1;
  bool idleShot = false, busyShot = false, doneShot = false;
  bool gameWindow = false;
  bool launcherEnded = false;
  double updateSeconds = 0;
  double totalSeconds = 0;
};

// The main window's answer to WM_NULL every 10 ms, on a thread of its own.
void PingMainWindow(Observed& observed) {
  while (!observed.stopPinging.load()) {
    HWND window = observed.mainWindow.load();
    if (window != nullptr) {
      const LARGE_INTEGER start = Now();
      DWORD_PTR result = 0;
      if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) {
        const double ms = MillisecondsSince(start);
        if (ms > observed.worstAnswerMs.load()) observed.worstAnswerMs.store(ms);
        observed.answers.fetch_add(1);
      }
    }
    Sleep(10);
  }
}

void ReadPeakMemory(DWORD processId, Observed& observed) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (process == nullptr) return;
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
    observed.peakWorkingSet = std::max(observed.peakWorkingSet, counters.PeakWorkingSetSize);
    observed.peakPrivate = std::max(observed.peakPrivate, counters.PeakPagefileUsage);
  }
  CloseHandle(process);
}

// The texts of a message box's controls, joined.
std::wstring DialogTexts(HWND box) {
  std::wstring texts;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = WindowText(child);
    if (text.empty()) continue;
    if (!texts.empty()) texts += L" ";
    texts += text;
  }
  return texts;
}

// Row `row` (from 1) of the server tree, clicked with real input; a select
// message from outside when the click did not select it.
bool ChooseServer(HWND tree, int row, Observed& observed) {
  HTREEITEM item = nullptr;
  POINT point = {};
  const bool inSight = ServerRowPoint(tree, row, &item, &point);
  if (item == nullptr) return false;
  auto selected = [&] { return SendTimeout(tree, TVM_GETNEXTITEM, TVGN_CARET) == reinterpret_cast<LRESULT>(item); };
  if (inSight) {
    ClickAt(point);
    if (WaitUntil(selected, kReactionWaitMs)) return true;
  }
  observed.serverClick = L"message";
  SendTimeout(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  return selected();
}

// The start-update button pressed with real input; a click message from
// outside when the window did not turn busy.
bool PressStartUpdate(HWND main, Observed& observed) {
  HWND button = GetDlgItem(main, kStartUpdateButton);
  HWND indicator = GetDlgItem(main, kUpdatingIndicator);
  auto busy = [&] { return IsWindowVisible(indicator) || !IsWindowVisible(button); };
  ClickAt(CentreOf(button));
  if (WaitUntil(busy, kReactionWaitMs)) return true;
  observed.startClick = L"message";
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(kStartUpdateButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return WaitUntil(busy, kReactionWaitMs);
}

// A message box of the launcher means a failed update (or a zone list that
// could not be fetched): its text is the status, its picture the end. The box
// is closed, then the launcher with its close button.
bool CloseFailureBox(const Args& args, Observed& observed, HWND frame) {
  HWND box = FindProgramWindow(L"Brevanix.exe", L"\u6D88\u606F");  // "消息", the launcher's message box
  if (box == nullptr) return false;
  observed.failureText = DialogTexts(box);
  const RECT boxRect = WindowRect(box);
  RECT shown = boxRect;
  if (frame != nullptr && IsWindowVisible(frame)) {
    const RECT frameRect = WindowRect(frame);
    UnionRect(&shown, &boxRect, &frameRect);
  }
  observed.doneShot = Save(CaptureXScreen(shown), args.shots + L"done.png");
  PostMessageW(box, WM_CLOSE, 0, 0);
  WaitUntil([&] { return !IsWindow(box); }, kReactionWaitMs);
  HWND main = observed.mainWindow.load();
  if (main != nullptr) PostMessageW(main, WM_COMMAND, MAKEWPARAM(kCloseButton, BN_CLICKED), 0);
  WaitUntil([] { return ProcessesNamed(L"Brevanix.exe").empty(); }, kWindowWaitMs);
  return true;
}

int Percent(const std::wstring& text) {
  if (text.empty() || text.back() != L'%') return -1;
  return _wtoi(text.c_str());
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  }
  return bytes;
}

void WriteResult(const Args& args, const Observed& o, const std::wstring& statusText) {
  std::string out;
  auto line = [&](const char* key, const std::string& value) { out += std::string(key) + "=" + value + "\n"; };
  char number[64];
  line("launcher_ended", o.launcherEnded ? "yes" : "no");
  line("launcher_starts", std::to_string(o.launcherStarts));
  line("server_click", Utf8(o.serverClick));
  line("start_click", Utf8(o.startClick));
  line("status_text", Utf8(statusText));
  std::snprintf(number, sizeof(number), "%.1f", o.updateSeconds);
  line("update_seconds", number);
  std::snprintf(number, sizeof(number), "%.1f", o.totalSeconds);
  line("total_seconds", number);
  std::snprintf(number, sizeof(number), "%.1f", o.worstAnswerMs.load());
  line("worst_answer_ms", number);
  line("answers", std::to_string(o.answers.load()));
  std::snprintf(number, sizeof(number), "%.1f", o.peakWorkingSet / 1048576.0);
  line("peak_working_set_mib", number);
  std::snprintf(number, sizeof(number), "%.1f", o.peakPrivate / 1048576.0);
  line("peak_private_mib", number);
  line("busy_percent", std::to_string(o.busyPercent));
  line("idle_shot", o.idleShot ? "idle.png" : "");
  line("busy_shot", o.busyShot ? "busy.png" : "");
  line("done_shot", o.doneShot ? "done.png" : "");
  line("game_window", o.gameWindow ? "yes" : "no");
  HANDLE file = CreateFileW(args.result.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  CloseHandle(file);
}

int Fail(const Args& args, Observed& observed, const char* what) {
  std::fprintf(stderr, "launcher_demo: %s\n", what);
  observed.launcherEnded = ProcessesNamed(L"Brevanix.exe").empty();
  WriteResult(args, observed, observed.failureText);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: launcher_demo INSTALL SHOTS RESULT [SERVER_ROW [TIMEOUT_SECONDS]]\n");
    return 2;
  }
  Args args;
  args.install = argv[1];
  args.shots = argv[2];
  args.result = argv[3];
  if (args.install.back() != L'\\') args.install += L'\\';
  if (args.shots.back() != L'\\') args.shots += L'\\';
  if (argc > 4) args.serverRow = std::max(1, _wtoi(argv[4]));
  if (argc > 5) args.timeoutMs = static_cast<DWORD>(std::max(10, _wtoi(argv[5]))) * 1000u;
  Observed observed;

  // The player's start: the launcher in the installation, no switch.
  const LARGE_INTEGER begin = Now();
  const std::wstring program = args.install + L"Brevanix.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      args.install.c_str(), &startup, &process)) {
    return Fail(args, observed, "Brevanix.exe did not start");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // The copy in temp shows the window: idle, with the zone list loaded.
  HWND frame = nullptr;
  HWND main = nullptr;
  bool failed = false;
  WaitUntil(
      [&] {
        failed = CloseFailureBox(args, observed, nullptr);
        if (failed) return true;
        frame = FindProgramWindow(L"Brevanix.exe", L"Varnholt");
        main = frame != nullptr ? FindOwnedWindow(frame) : nullptr;
        return main != nullptr && IsWindowVisible(GetDlgItem(main, kStartUpdateButton)) &&
               SendTimeout(FindServerTree(main), TVM_GETCOUNT) > 0;
      },
      kWindowWaitMs);
  if (failed) return Fail(args, observed, "the launcher showed a message before its window");
  if (main == nullptr) return Fail(args, observed, "the launcher's window did not show");
  observed.launcherStarts = 1;
  observed.idleShot = Save(SettledPicture(frame), args.shots + L"idle.png");

  if (!ChooseServer(FindServerTree(main), args.serverRow, observed)) {
    return Fail(args, observed, "no server row to choose");
  }
  std::thread pinger(PingMainWindow, std::ref(observed));
  observed.mainWindow.store(main);
  const LARGE_INTEGER pressed = Now();
  if (!PressStartUpdate(main, observed)) {
    observed.stopPinging.store(true);
    pinger.join();
    return Fail(args, observed, "the start-update button did not start the update");
  }

  // Until every launcher process has ended: the busy picture, the peak
  // memory, a launcher restarted by its self-update, a failure's box.
  const std::wstring record = args.install + L"System\\Pelmora.command_line.txt";
  const ULONGLONG deadline = GetTickCount64() + args.timeoutMs;
  HWND shownFrame = frame;
  Picture busy;
  while (GetTickCount64() < deadline) {
    const std::vector<DWORD> launchers = ProcessesNamed(L"Brevanix.exe");
    if (launchers.empty()) break;
    for (DWORD id : launchers) ReadPeakMemory(id, observed);

    HWND nowFrame = FindProgramWindow(L"Brevanix.exe", L"Varnholt");
    if (nowFrame != nullptr && nowFrame != shownFrame) {
      shownFrame = nowFrame;
      ++observed.launcherStarts;
      observed.mainWindow.store(FindOwnedWindow(nowFrame));
    }
    if (CloseFailureBox(args, observed, shownFrame)) break;
    HWND window = observed.mainWindow.load();
    if (window != nullptr && (busy.width == 0 || observed.busyPercent < 40)) {
      const int percent = Percent(WindowText(GetDlgItem(window, kTotalProgressText)));
      if (percent >= 1 && percent <= 99 && percent != observed.busyPercent) {
        Picture shot = CaptureXScreen(WindowRect(shownFrame));
        // Kept only when the window was still busy on the screen after it.
        if (IsWindowVisible(shownFrame) && IsWindowVisible(GetDlgItem(window, kUpdatingIndicator))) {
          busy = std::move(shot);
          observed.busyPercent = percent;
        }
      }
    }
    Sleep(50);
  }
  observed.updateSeconds = MillisecondsSince(pressed) / 1000.0;
  observed.stopPinging.store(true);
  pinger.join();
  observed.busyShot = Save(busy, args.shots + L"busy.png");
  observed.launcherEnded = ProcessesNamed(L"Brevanix.exe").empty();
  if (!observed.launcherEnded) return Fail(args, observed, "the launcher did not end in time");

  // The launcher may end before the game it started has written its record:
  // wait for the record while a game process runs.
  auto recorded = [&record] { return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES; };
  WaitUntil([&] { return recorded() || ProcessesNamed(L"Pelmora.exe").empty(); }, kWindowWaitMs);
  const bool gameStarted = recorded();
  // The game's stand-in shows its window when it is asked to stay.
  if (gameStarted && GetFileAttributesW((args.install + L"System\\Pelmora.stay").c_str()) != INVALID_FILE_ATTRIBUTES) {
    HWND game = nullptr;
    WaitUntil([&] { return (game = FindProgramWindow(L"Pelmora.exe", L"Pelmora")) != nullptr; }, kWindowWaitMs);
    if (game != nullptr) {
      observed.gameWindow = true;
      observed.doneShot = Save(SettledPicture(game), args.shots + L"done.png");
      PostMessageW(game, WM_CLOSE, 0, 0);
    }
    WaitUntil([] { return ProcessesNamed(L"Pelmora.exe").empty(); }, kWindowWaitMs);
  }
  observed.totalSeconds = MillisecondsSince(begin) / 1000.0;

  // A launcher that started the game and closed ended its update with status
  // 0; one that shows a box names its status in it.
  std::wstring statusText = observed.failureText;
  if (statusText.empty() && gameStarted) statusText = UpdateStatusText(kStatusSucceeded);
  WriteResult(args, observed, statusText);
  return gameStarted && observed.failureText.empty() ? 0 : 1;
}
