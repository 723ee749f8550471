/*
 * Looks up Wine's path conversion at run time, so the program also starts where kernel32 lacks
 * that export.
 */
#include "host_path.h"

#include <windows.h>

std::string HostPath(const std::wstring& path) {
  using ToUnix = char* (*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (toUnix == nullptr) return std::string();
  char* unixName = toUnix(path.c_str());
  if (unixName == nullptr) return std::string();
  std::string result = unixName;
  // The name was allocated on the process heap and is freed after being copied.
  HeapFree(GetProcessHeap(), 0, unixName);
  return result;
}
