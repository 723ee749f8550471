/*
 * Gives the startup tests a throwaway installation, starts launchers in it and watches them from
 * outside through process handles, log files, visible windows and a named mutex. A test builds an
 * Installation, passes the handle from StartProgram to WaitAndClose, then polls for the state it
 * expects. Each polling wait returns false on timeout instead of failing the test.
 * CloseAllLaunchers finds its targets through FrameWindows and then waits on the mutex.
 */
#include "launcher_process.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "file_bytes.h"
#include "log_lines.h"
#include "single_instance.h"

std::wstring TestProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Keeps the trailing backslash, so file names can be appended directly: "C:\t\a.exe" gives
  // "C:\t\".
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

Installation::Installation(const std::wstring& name, bool withResourceLibrary) : dir_(L"inst") {
  root_ = dir_.path() + name + L"\\";
  CreateDirectoryW(root_.c_str(), nullptr);
  CopyFileW((TestProgramFolder() + L"headless\\Brevanix.exe").c_str(), launcher().c_str(), FALSE);
  if (withResourceLibrary) {
    CopyFileW((TestProgramFolder() + L"Brevanix.dll").c_str(), (root_ + L"Brevanix.dll").c_str(), FALSE);
  }
}

// Lines of chain.log come first, so order checks see them before those of AutoUpdate.log.1.
std::vector<std::wstring> Installation::Log() const {
  std::vector<std::wstring> lines = LogLines(root_ + L"log\\chain.log");
  const std::vector<std::wstring> last = LogLines(root_ + L"log\\AutoUpdate.log.1");
  lines.insert(lines.end(), last.begin(), last.end());
  return lines;
}

HANDLE StartProgram(const std::wstring& program, const std::wstring& arguments) {
  // CreateProcessW may write into the command line, hence the local, modifiable string. Arguments
  // go in as given; the caller quotes them.
  std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    const DWORD error = GetLastError();
    ADD_FAILURE() << "could not start " << program << ": system error " << error;
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

int WaitAndClose(HANDLE process, DWORD timeoutMs) {
  if (!process) return -1;
  // Stays -1 when the wait times out. The handle is closed even then, so the caller must not use
  // it again.
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

namespace {

BOOL CALLBACK CollectFrame(HWND window, LPARAM found) {
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (std::wstring(className) == L"BrevanixHeadlessFrame" && IsWindowVisible(window)) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

}  // namespace

std::vector<HWND> FrameWindows() {
  std::vector<HWND> found;
  EnumWindows(&CollectFrame, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool WaitForFrameWindows(std::size_t count, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (FrameWindows().size() != count) {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

std::size_t ProcessCount(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::size_t count = 0;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, name) == 0) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

bool WaitForProcessCount(const wchar_t* name, std::size_t count, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (ProcessCount(name) != count) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

bool LauncherRunning() {
  // Opened, never created: the test must not hold the mutex itself.
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutexName);
  if (!mutex) return false;
  // A named mutex lives while any handle to it is open, so keeping this one would make later
  // checks report a launcher.
  CloseHandle(mutex);
  return true;
}

bool WaitForNoLauncher(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (LauncherRunning()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

void CloseAllLaunchers() {
  for (HWND window : FrameWindows()) PostMessageW(window, WM_CLOSE, 0, 0);
  WaitForNoLauncher(30000);
}
