/*
 * Starts a program and polls a condition every 20 ms, without looking at the program's exit
 * status.
 */
#include "host_program.h"

bool RunOnHost(const std::wstring& commandLine, const std::function<bool()>& done, DWORD limitMs) {
  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring line = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (DWORD waited = 0; waited < limitMs; waited += 20) {
    if (done()) return true;
    Sleep(20);
  }
  // One last check after the final sleep, and the only one when limitMs is 0.
  return done();
}
