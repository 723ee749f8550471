/*
 * Appends timestamped step names to a file named by the environment, or does nothing when the
 * timing build is off.
 */
#include "setup_timing.h"

#ifdef BREVANIX_SETUP_TIMING

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Opened at the first mark; left open until the process ends, so a mark
// costs one write.
HANDLE TimingFile() {
  static const HANDLE file = [] {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"BREVANIX_SETUP_TIMING_FILE", path, MAX_PATH);
    // Zero means unset or empty; MAX_PATH or more means the path did not fit.
    if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
    return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }();
  return file;
}

}  // namespace

void MarkSetupStep(const char* step) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const HANDLE file = TimingFile();
  if (file == INVALID_HANDLE_VALUE) return;
  char line[160];
  const int length = std::snprintf(line, sizeof(line), "%lld %s\n", static_cast<long long>(now.QuadPart), step);
  if (length <= 0) return;
  DWORD written = 0;
  // snprintf returns the untruncated length, so the text actually in the buffer is measured
  // instead.
  WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

#else

void MarkSetupStep(const char*) {}

#endif
