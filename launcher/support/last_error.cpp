/*
 * Fetches the system's message for the thread's last error into a temporary system buffer, then
 * copies what fits to the caller.
 */
#include "last_error.h"

#include <windows.h>

wchar_t* FormatLastError(wchar_t* buffer, std::uint32_t capacity) {
  // Read before any other API call can replace it.
  const DWORD code = GetLastError();
  if (!buffer || capacity == 0) return buffer;
  buffer[0] = L'\0';
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length > 0 && text) {
    // With capacity 4, at most 3 characters are copied and index 3 takes the zero.
    const DWORD copy = length < capacity - 1 ? length : capacity - 1;
    for (DWORD i = 0; i < copy; ++i) buffer[i] = text[i];
    buffer[copy] = L'\0';
  }
  if (text) LocalFree(text);
  return buffer;
}
