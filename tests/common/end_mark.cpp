// Lets the test runner (cmake/wine-env.sh) tell a program that ended by its
// own exit from one whose Unix process was killed under it (a signal, the
// out-of-memory killer): Wine reports exit status 0 for both. Where the
// runner names a file in WINE_ENV_END_MARK, the program writes "started"
// there before main and "ended" at its normal exit; a status 0 with
// "started" left is no success. Compiled into every program that links
// GoogleTest's main.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const wchar_t kMarkVariable[] = L"WINE_ENV_END_MARK";

std::wstring& MarkFile() {
  static std::wstring file;
  return file;
}

void WriteMark(const char* text) {
  HANDLE file = CreateFileW(MarkFile().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  CloseHandle(file);
}

void MarkEnded() { WriteMark("ended"); }

bool MarkStarted() {
  wchar_t path[1024];
  const DWORD length = GetEnvironmentVariableW(kMarkVariable, path, 1024);
  if (length == 0 || length >= 1024) return false;
  // The programs this one starts are not the one the runner watches.
  SetEnvironmentVariableW(kMarkVariable, nullptr);
  MarkFile() = path;
  WriteMark("started");
  std::atexit(MarkEnded);
  return true;
}

const bool kMarked = MarkStarted();

}  // namespace
