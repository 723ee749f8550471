// Brevanix.exe for the start-up tests: the launcher's own start-up, hand-over
// and update run, with a plain window in place of the frame. It takes the
// update servers from the environment and stands in for the player:
//   BREVANIX_TEST_BASES        the ten server bases, separated by "|"
//   BREVANIX_TEST_UPDATE_IDS   update-server ids for the start, e.g. "1,2"
//   BREVANIX_TEST_PRESS_START  set: a "-c update" copy starts the update at
//                              once, as if the player pressed the button
// The window is a visible top-level window of the class
// "BrevanixHeadlessFrame"; WM_CLOSE ends it. When an update started here has
// ended, it logs "headless frame: update status N" and closes. Before the
// start-up truncates the log, the previous process's lines are appended to
// log\chain.log, so a test sees every process of a chain.
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "auto_update_app.h"
#include "launcher_handover.h"
#include "logger.h"
#include "paths.h"
#include "server_files.h"
#include "start_values.h"
#include "update_control.h"
#include "update_run_host.h"

namespace {

constexpr UINT_PTR kStatusTimer = 1;
const wchar_t kFrameClass[] = L"BrevanixHeadlessFrame";

std::wstring g_bases[kServerBaseCount];
const wchar_t* g_baseTable[kServerBaseCount];
HWND g_frame = nullptr;

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

void UseBasesFromEnvironment() {
  std::wstringstream bases(Environment(L"BREVANIX_TEST_BASES"));
  std::size_t i = 0;
  for (std::wstring base; i < kServerBaseCount && std::getline(bases, base, L'|'); ++i) g_bases[i] = base;
  if (i == 0) return;
  for (std::size_t k = 0; k < kServerBaseCount; ++k) g_baseTable[k] = g_bases[k].c_str();
  g_serverBaseUrls = g_baseTable;
}

std::vector<std::uint16_t> UpdateIdsFromEnvironment() {
  std::vector<std::uint16_t> ids;
  std::wstringstream list(Environment(L"BREVANIX_TEST_UPDATE_IDS"));
  for (std::wstring id; std::getline(list, id, L',');) ids.push_back(static_cast<std::uint16_t>(std::stoul(id)));
  if (ids.empty()) ids.push_back(1);
  return ids;
}

void KeepPreviousLog() {
  std::wstring folder;
  GetInstallPath(L"log\\", folder);
  HANDLE previous = CreateFileW((folder + L"AutoUpdate.log.1").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  if (previous == INVALID_HANDLE_VALUE) return;
  HANDLE chain = CreateFileW((folder + L"chain.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  char buffer[65536];
  DWORD read = 0;
  while (chain != INVALID_HANDLE_VALUE && ReadFile(previous, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    DWORD written = 0;
    WriteFile(chain, buffer, read, &written, nullptr);
  }
  if (chain != INVALID_HANDLE_VALUE) CloseHandle(chain);
  CloseHandle(previous);
}

class HeadlessHost : public IUpdateRunHost {
 public:
  bool AskContinueAnyway(const wchar_t*) override {
    LogInfo() << L"headless frame: continue without an update";
    return true;
  }
  void KillStatusTimer() override { KillTimer(g_frame, kStatusTimer); }
  void EndProcess() override {
    PostMessageW(g_frame, WM_QUIT, 0, 0);
    ExitProcess(0);
  }
  void RestartOuterLauncher() override { ::RestartOuterLauncher(*UpdateControl::GetInstance(), *this); }
};

HeadlessHost g_host;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UpdateControl* control = UpdateControl::GetInstance();
  switch (message) {
    case WM_TIMER:
      if (wParam == kStatusTimer && !control->IsUpdateRunning()) {
        KillTimer(window, kStatusTimer);
        LogInfo() << L"headless frame: update status " << control->GetStatus();
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void RunHeadlessFrame() {
  WNDCLASSW frameClass{};
  frameClass.lpfnWndProc = &FrameProc;
  frameClass.hInstance = GetModuleHandleW(nullptr);
  frameClass.lpszClassName = kFrameClass;
  frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&frameClass);
  g_frame = CreateWindowExW(0, kFrameClass, L"Brevanix", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 360, 220, nullptr,
                            nullptr, frameClass.hInstance, nullptr);
  if (!g_frame) return;

  UpdateControl* control = UpdateControl::GetInstance();
  control->SetRunHost(&g_host);
  if (g_backDownload) control->StartBackDownloader();
  const bool pressStart = !Environment(L"BREVANIX_TEST_PRESS_START").empty();
  if (g_startMode == StartMode_Update || pressStart) {
    control->StartUpdate(UpdateIdsFromEnvironment());
    SetTimer(g_frame, kStatusTimer, 100, nullptr);
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  KeepPreviousLog();
  UseBasesFromEnvironment();
  SetLauncherFrameRunner(&RunHeadlessFrame);
  theApp.InitInstance();
  return theApp.ExitInstance();
}
