#include "launcher_handover.h"

#include <windows.h>

#include <cstdint>

#include "command_line.h"
#include "file_copy.h"
#include "logger.h"
#include "path_exists.h"
#include "paths.h"
#include "single_instance.h"
#include "start_values.h"
#include "update_control.h"
#include "update_run_host.h"
#include "whole_file_replace.h"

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

// What the system answers when the file to start is no program that runs
// here: empty, cut, damaged, or gone since it was looked at.
bool IsNotARunnableProgram(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return true;
    default:
      return false;
  }
}

// Missing, or an empty file where a program or library belongs.
bool MissingOrEmpty(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return true;
  return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
}

// The installation's launcher files that are missing or empty, put back
// from the copy: the support files beside this program first, then this
// program itself when it is missing or empty, or `replaceProgram` asks for
// it. The program goes last, so a process killed between two moves leaves a
// launcher that the next start from "temp" still hands over to and repairs.
// Each file is replaced in one move: a name never holds half a file.
// True when all are in place; false with the thread's last error.
bool PutBackInstallationLauncher(const std::wstring& launcher, const std::wstring& programPath, bool replaceProgram) {
  const std::wstring root = launcher.substr(0, launcher.rfind(L'\\') + 1);
  const std::wstring temp = programPath.substr(0, programPath.rfind(L'\\') + 1);
  for (const TempCopyFile& file : kTempCopyFiles) {
    const std::wstring installed = root + file.source;
    if (!MissingOrEmpty(installed)) continue;
    LogInfo() << L"the installation's launcher file is missing or empty, putting the copy back : " << installed;
    if (MissingOrEmpty(temp + file.target)) {
      LogError() << L"support file not put back, no copy beside this program : " << installed;
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    if (!CopyFileInOneMove(temp + file.target, installed)) {
      LogError() << L"support file not put back : " << installed << L" sys error : "
                 << static_cast<std::uint32_t>(GetLastError());
      return false;
    }
  }
  if (replaceProgram || MissingOrEmpty(launcher)) {
    LogInfo() << L"the installation's launcher is missing or does not run, putting this copy back : " << launcher;
    if (!CopyFileInOneMove(programPath, launcher)) return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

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
  const std::wstring folder = programPath.substr(0, programPath.rfind(L'\\') + 1);
  // A launcher that does not run from "temp" (in any spelling) is its own
  // outer launcher.
  if (!IsNamedAsCopyFolder(folder)) return programPath;
  return folder.substr(0, folder.rfind(L'\\', folder.size() - 2) + 1) + name;
}

std::wstring LauncherTempFolder() {
  std::wstring folder;
  GetExeDirectory(folder);
  return folder + L"temp\\";
}

bool IsLauncherTempUsable(const std::wstring& temp) {
  std::wstring named = temp;
  // Without its trailing "\": "link\" would name what the link points at.
  while (named.size() > 1 && named.back() == L'\\') named.pop_back();
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  return !HoldsInstallation(named + L"\\");
}

bool CopySelfToTempAndRun() {
  std::wstring name;
  std::wstring folder;
  if (!GetExeFileName(name) || !GetExeDirectory(folder)) return false;
  const std::wstring temp = LauncherTempFolder();
  const std::wstring copy = temp + name;

  // "temp" is not emptied: what lies there beside the launcher's own files
  // is not the launcher's to delete. Its files are copied over their old
  // copies, and the copy writes nothing there (its installation is the
  // folder above).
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

  // What a copy killed half-way left behind is the launcher's own.
  RemoveTemporaryLeftovers(temp);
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
  const std::wstring root = InstallRootFor(folder, name);
  return root == folder ? std::wstring() : root + name;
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
  const std::wstring commandLine = LauncherCommandLineFor(launcher, mode, g_passThroughArgs);
  // A launcher deleted (by hand, by a virus scanner), left empty or cut, or
  // one whose library is gone, cannot take the start over, and this copy
  // must not update "temp" in its place: the copy puts back what is missing,
  // and the update then brings the release's launcher where it is newer.
  const std::wstring programPath = GetExePath();
  const bool programPutBack = MissingOrEmpty(launcher);
  if (!PutBackInstallationLauncher(launcher, programPath, false)) return false;
  if (StartProgram(launcher, commandLine)) return true;
  if (programPutBack || !IsNotARunnableProgram(GetLastError())) return false;
  return PutBackInstallationLauncher(launcher, programPath, true) && StartProgram(launcher, commandLine);
}

void RestartOuterLauncher(UpdateControl& control, IUpdateRunHost& host) {
  std::wstring name;
  GetExeFileName(name);
  const std::wstring outer = OuterLauncherPath(GetExePath(), name);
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
