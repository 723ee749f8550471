// Figures of the launcher's window under Wine, printed as "name: value":
//   window_benchmark paint RUNS INSTALL BARE CONSOLE
//       time from process start until the window is on the screen and has
//       painted, for Brevanix.exe "-c update" run from INSTALL\temp and for
//       the bare window program BARE, RUNS times each, alternating; then
//       when the launcher was built with its set-up timing marks (the test
//       build), the moment each set-up step was reached
//   window_benchmark latency INSTALL CONSOLE
//       runs Brevanix.exe "-u update" from INSTALL\temp and sends its main
//       window WM_NULL every 10 ms until the launcher ends: answer times
//   window_benchmark objects SERVERS RELOADS SECONDS
//       in this process: the frame and main window with SERVERS servers,
//       RELOADS zone-list reloads, then SECONDS of probes every 5 s; the
//       GDI and USER object counts after each step
// The launchers started by paint and latency write their console output
// (their log lines) to the file CONSOLE, not among the figures.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "auto_update_dlg.h"
#include "classlib/resource_module.h"
#include "private_messages.h"
#include "process_windows.h"
#include "transparent_dlg.h"
#include "ui_calls.h"
#include "update_control.h"

#include <objidl.h>
#include <gdiplus.h>

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

// The visible window that `owner` owns (the launcher's main window), or the
// owner itself when it owns none.
HWND OwnedWindow(HWND owner) {
  HWND owned = FindOwnedWindow(owner);
  return owned != nullptr ? owned : owner;
}

// Where the started programs' console output goes: none (inherited) until
// OpenConsoleFile.
HANDLE g_console = nullptr;

bool OpenConsoleFile(const std::wstring& path) {
  SECURITY_ATTRIBUTES inherited = {sizeof(inherited), nullptr, TRUE};
  g_console = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_console == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the console file %ls\n", path.c_str());
    g_console = nullptr;
    return false;
  }
  return true;
}

bool Start(const std::wstring& program, const std::wstring& arguments, PROCESS_INFORMATION& process) {
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  const std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (g_console != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = g_console;
    startup.hStdError = g_console;
  }
  return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, g_console != nullptr ? TRUE : FALSE,
                        0, nullptr, folder.c_str(), &startup, &process) != FALSE;
}

// Start until the window shows and has no paint pending; then closed. The
// moment of the start goes to `started`.
double TimeToFirstPaint(const std::wstring& program, const std::wstring& arguments, const wchar_t* title,
                        LARGE_INTEGER* started = nullptr) {
  PROCESS_INFORMATION process = {};
  const LARGE_INTEGER begin = Now();
  if (started != nullptr) *started = begin;
  if (!Start(program, arguments, process)) return -1;
  HWND window = nullptr;
  double elapsed = -1;
  while (WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
    if (window == nullptr) window = FindProcessWindow(process.dwProcessId, title);
    if (window == nullptr) continue;
    HWND painted = OwnedWindow(window);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(painted, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer) &&
        !GetUpdateRect(painted, nullptr, FALSE)) {
      elapsed = Milliseconds(begin, Now());
      PostMessageW(painted, WM_CLOSE, 0, 0);
      break;
    }
  }
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return elapsed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The launcher's set-up steps in the order first seen, with the moments of
// each run in milliseconds from the process's start.
struct SetupSteps {
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> moments;
};

// Takes the marks "<performance counter> <step>" that one launcher run wrote
// (the test build writes them when BREVANIX_SETUP_TIMING_FILE names a file);
// only a step's first mark in a run counts.
void TakeSetupMarks(const std::wstring& file, LARGE_INTEGER started, SetupSteps& steps) {
  std::ifstream marks(file.c_str());
  std::map<std::string, bool> seen;
  std::string line;
  while (std::getline(marks, line)) {
    std::istringstream fields(line);
    LARGE_INTEGER at;
    std::string step;
    if (!(fields >> at.QuadPart) || !std::getline(fields >> std::ws, step) || seen[step]) continue;
    seen[step] = true;
    if (steps.moments.find(step) == steps.moments.end()) steps.order.push_back(step);
    steps.moments[step].push_back(Milliseconds(started, at));
  }
}

int Paint(int runs, const std::wstring& install, const std::wstring& bare) {
  const std::wstring marks = install + L"setup_timing.txt";
  SetEnvironmentVariableW(L"BREVANIX_SETUP_TIMING_FILE", marks.c_str());
  std::vector<double> launcher, plain;
  SetupSteps steps;
  for (int i = 0; i < runs; ++i) {
    plain.push_back(TimeToFirstPaint(bare, L"", L"Bare window"));
    DeleteFileW(marks.c_str());
    LARGE_INTEGER started = {};
    launcher.push_back(TimeToFirstPaint(install + L"temp\\Brevanix.exe", L"-c update", L"Varnholt", &started));
    TakeSetupMarks(marks, started, steps);
  }
  SetEnvironmentVariableW(L"BREVANIX_SETUP_TIMING_FILE", nullptr);
  const double ours = Median(launcher), reference = Median(plain);
  std::printf("runs: %d\n", runs);
  std::printf("bare window program start to first paint ms (median): %.1f\n", reference);
  std::printf("Brevanix.exe -c update start to first paint ms (median): %.1f\n", ours);
  std::printf("ratio: %.2f (goal at most 2)\n", ours / reference);
  if (!steps.order.empty()) {
    std::printf("Brevanix.exe -c update set-up steps, ms from the start (median):\n");
    for (const std::string& step : steps.order) {
      std::printf("  %8.1f  %s\n", Median(steps.moments[step]), step.c_str());
    }
  }
  return 0;
}

int Latency(const std::wstring& install) {
  PROCESS_INFORMATION process = {};
  if (!Start(install + L"temp\\Brevanix.exe", L"-u update", process)) return 1;
  HWND frame = nullptr, main = nullptr;
  std::vector<double> answers;
  while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
    if (main == nullptr) {
      frame = FindProcessWindow(process.dwProcessId, L"Varnholt");
      if (frame != nullptr) main = OwnedWindow(frame);
      if (main == frame) main = nullptr;
      continue;
    }
    const LARGE_INTEGER before = Now();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) {
      if (!IsWindow(main)) break;
    }
    answers.push_back(Milliseconds(before, Now()));
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::sort(answers.begin(), answers.end());
  if (answers.empty()) {
    std::printf("no answers: the main window never showed\n");
    return 1;
  }
  std::printf("WM_NULL samples: %zu\n", answers.size());
  std::printf("answer ms median: %.2f\n", answers[answers.size() / 2]);
  std::printf("answer ms 99th percentile: %.2f\n", answers[answers.size() * 99 / 100]);
  std::printf("answer ms worst: %.2f (goal under 100)\n", answers.back());
  return 0;
}

std::int32_t FixedPing(const char*) { return 42; }

void PrintObjects(const char* step) {
  std::printf("%s: GDI objects %lu, USER objects %lu\n", step,
              GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
              GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
  std::fflush(stdout);
}

MainWindowOptions g_options;
classlib::Dialog* MakeMainWindow(CTransparentDlg& frame) { return new CAutoUpdateDlg(frame.Handle(), g_options); }

void OnWindowThread(HWND window, void (*work)(void*), void* argument) {
  UiCallFunctionRecord record = {work, argument};
  SendUiCall(window, kUiCallFunction, &record);
}

int Objects(int servers, int reloads, int seconds) {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring root = std::wstring(folder) + L"window_benchmark\\";
  CreateDirectoryW(root.c_str(), nullptr);
  {
    std::ofstream list((root + L"zone_info.xml").c_str(), std::ios::binary);
    list << "<?xml version=\"1.0\"?><ServerSection><ZoneList><Zone id=\"1\" name=\"z\">";
    for (int i = 1; i <= servers; ++i) {
      list << "<Server id=\"" << i << "\" name=\"server " << i << "\"><UpdateServerId>1</UpdateServerId><Ip>10.0.0."
           << i << "</Ip><Port>7000</Port><DumpServerIP>d</DumpServerIP><DumpServerPort>21</DumpServerPort>"
           << "<DumpCurrentDir>/</DumpCurrentDir></Server>";
    }
    list << "</Zone></ZoneList></ServerSection>";
  }
  g_options.installRoot = root;
  g_options.refreshZoneList = false;
  g_options.ping = &FixedPing;

  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring library = path;
  library = library.substr(0, library.rfind(L'\\') + 1) + L"Brevanix.dll";
  classlib::SetResourceModule(LoadLibraryW(library.c_str()));

  std::atomic<HWND> main{nullptr};
  std::thread ui([] {
    CTransparentDlg frame(&MakeMainWindow);
    frame.DoModal();
  });
  while (g_mainWindow == nullptr || g_mainWindow->Handle() == nullptr || !IsWindowVisible(g_mainWindow->Handle())) {
    Sleep(10);
  }
  main = g_mainWindow->Handle();
  Sleep(1000);
  PrintObjects("after the first load");
  for (int i = 0; i < reloads; ++i) {
    OnWindowThread(main, [](void*) { g_mainWindow->ReloadZoneList(); }, nullptr);
  }
  Sleep(1000);
  PrintObjects("after the reloads");
  Sleep(static_cast<DWORD>(seconds) * 1000);
  PrintObjects("after the probes");
  PostMessageW(main, WM_CLOSE, 0, 0);
  ui.join();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"paint" && argc == 6) return OpenConsoleFile(argv[5]) ? Paint(_wtoi(argv[2]), argv[3], argv[4]) : 1;
  if (mode == L"latency" && argc == 4) return OpenConsoleFile(argv[3]) ? Latency(argv[2]) : 1;
  if (mode == L"objects" && argc == 5) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    const int result = Objects(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]));
    Gdiplus::GdiplusShutdown(token);
    return result;
  }
  std::fprintf(stderr,
               "usage: window_benchmark paint RUNS INSTALL BARE CONSOLE | latency INSTALL CONSOLE |"
               " objects SERVERS RELOADS SECONDS\n");
  return 2;
}
