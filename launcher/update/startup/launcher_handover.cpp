#include "launcher_handover.h"

#include <windows.h>

#include "command_line.h"
#include "file_copy.h"
#include "logger.h"
#include "path_exists.h"
#include "paths.h"
#include "single_instance.h"
#include "start_values.h"
#include "update_control.h"
#include "update_run_host.h"

const std::vector<TempCopyFile> kTempCopyFiles = {
    {L"Brevanix.dll", L"Brevanix.dll"},
};

namespace {

constexpr int kCreateTempAttempts = 10;
constexpr DWORD kCreateTempPauseMs = 100;
// How long the program's copy into "temp" waits for a "temp" program that
// is still ending (the start of "temp" itself that handed over to this one).
constexpr DWORD kBusyCopyWaitMs = 15000;
constexpr DWORD kBusyCopyPauseMs = 100;

// Starts `program` with the command line; the program is named as the one to
// run, so nothing in its path can make the system pick another. The started
// launcher gets a handle of the instance mutex before it runs: the mutex then
// outlives this process even when the new one is slow to claim it, so no
// other start can take it in between.
bool StartProgram(const std::wstring& program, const std::wstring& commandLine) {
  std::wstring mutableLine = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), &mutableLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  if (g_instanceMutex) {
    HANDLE passed = nullptr;
    DuplicateHandle(GetCurrentProcess(), g_instanceMutex, process.hProcess, &passed, 0, FALSE, DUPLICATE_SAME_ACCESS);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// Copies the program into "temp". The launcher that ran from there and
// handed this start over may still be ending, and a running program cannot
// be overwritten: such a busy target is tried again for a while.
bool CopyProgramIntoTemp(const std::wstring& copy, const std::wstring& source) {
  for (DWORD waited = 0;; waited += kBusyCopyPauseMs) {
    if (CopyFileIfExists(copy, source)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || waited >= kBusyCopyWaitMs) return false;
    Sleep(kBusyCopyPauseMs);
  }
}

}  // namespace

std::wstring LauncherCommandLineFor(const std::wstring& program, const wchar_t* modeSwitch,
                                    const std::wstring& passThroughArgs) {
  std::wstring line = L"\"" + program + L"\"";
  if (*modeSwitch) line += std::wstring(L" ") + modeSwitch;
  if (!passThroughArgs.empty()) line += L" " + QuoteCommandLineArgument(passThroughArgs);
  return line;
}

std::wstring OuterLauncherPath(const std::wstring& programPath, const std::wstring& name) {
  std::wstring path = programPath;
  const std::wstring copyPart = L"temp\\" + name;
  bool removed = false;
  for (std::size_t at = path.find(copyPart); at != std::wstring::npos; at = path.find(copyPart, at)) {
    path.erase(at, copyPart.size());
    removed = true;
  }
  // A launcher that does not run from "temp" is its own outer launcher.
  return removed ? path + name : programPath;
}

bool CopySelfToTempAndRun() {
  std::wstring name;
  GetExeFileName(name);
  const std::wstring programPath = GetExePath(8192);
  const std::wstring folder = programPath.substr(0, programPath.rfind(name));
  const std::wstring temp = folder + L"temp\\";
  const std::wstring copy = temp + name;

  if (PathExists(temp)) DeleteFolderRecursive(temp);
  bool ready = false;
  for (int attempt = 0; attempt < kCreateTempAttempts && !ready; ++attempt) {
    Sleep(kCreateTempPauseMs);
    ready = PathExists(temp) || CreateDirectoryW(temp.c_str(), nullptr);
    if (!ready) LogError() << L"create temp error";
  }
  if (!ready) {
    LogError() << L"remove folders or create folders error and time out";
    return false;
  }

  const std::wstring source = folder + name;
  if (!CopyProgramIntoTemp(copy, source)) {
    LogError() << L"create temp file error 1 : " << source;
    RemoveDirectoryW(temp.c_str());
    return false;
  }
  for (const TempCopyFile& file : kTempCopyFiles) {
    const std::wstring from = folder + file.source;
    if (!CopyFileIfExists(temp + file.target, from)) {
      LogError() << L"create tmep file error 2 : " << from;
      RemoveDirectoryW(temp.c_str());
      return false;
    }
  }

  const wchar_t* mode = g_startMode == StartMode_Restart ? L"-u update" : L"-c update";
  return StartProgram(copy, LauncherCommandLineFor(copy, mode, g_passThroughArgs));
}

std::wstring InstallationLauncherAbove() {
  std::wstring name;
  std::wstring folder;
  if (!GetExeFileName(name) || !GetExeDirectory(folder)) return std::wstring();
  const std::wstring root = InstallRootFor(folder);
  if (root == folder) return std::wstring();
  const std::wstring launcher = root + name;
  return PathExists(launcher) ? launcher : std::wstring();
}

bool HandOverToInstallationLauncher(const std::wstring& launcher) {
  // In mode 0 the installation's launcher claims the instance itself and
  // ends at once when it finds it held, so this start gives it up first; a
  // start in between wins, as one of two starts always does. In mode 2 it
  // waits for this process, as after a self-update.
  if (g_startMode == StartMode_None && g_instanceMutex) {
    ReleaseMutex(g_instanceMutex);
    CloseHandle(g_instanceMutex);
    g_instanceMutex = nullptr;
  }
  const wchar_t* mode = g_startMode == StartMode_Restart ? L"-r Restart" : L"";
  return StartProgram(launcher, LauncherCommandLineFor(launcher, mode, g_passThroughArgs));
}

void RestartOuterLauncher(UpdateControl& control, IUpdateRunHost& host) {
  std::wstring name;
  GetExeFileName(name);
  const std::wstring outer = OuterLauncherPath(GetExePath(8192), name);
  LogInfo() << L"由于此次升级程序本身，所以需要重新启动外面的最新Brevanix.exe";
  if (!StartProgram(outer, LauncherCommandLineFor(outer, L"-r Restart", g_passThroughArgs))) {
    LogError() << L"重新启动外面的最新Brevanix.exe,失败";
  }
  // Held until the process is gone: the UI thread stays out of the guarded
  // sections while the process ends.
  WaitForSingleObject(control.mutex(), INFINITE);
  host.KillStatusTimer();
  host.EndProcess();
}
