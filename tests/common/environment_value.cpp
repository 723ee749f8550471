/*
 * Reads one environment variable, taking a length of 4096 or more as too long for the buffer.
 */
#include "environment_value.h"

#include <windows.h>

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}
