#include "classlib/text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "classlib/resource_module.h"

namespace classlib {

std::wstring FormatText(const wchar_t* format, ...) {
  std::vector<wchar_t> buffer(256);
  // mingw's own formatter: C99 conversions, and a negative result only for a
  // bad format. It returns the length it needed when the buffer is short.
  for (int attempt = 0; attempt < 2; ++attempt) {
    va_list args;
    va_start(args, format);
    int length = __mingw_vsnwprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (length < 0) return std::wstring();
    if (static_cast<size_t>(length) < buffer.size()) return std::wstring(buffer.data(), static_cast<size_t>(length));
    buffer.resize(static_cast<size_t>(length) + 1);
  }
  return std::wstring();
}

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  int copied = GetWindowTextW(window, buffer.data(), length + 1);
  return std::wstring(buffer.data(), static_cast<size_t>(copied > 0 ? copied : 0));
}

std::wstring LoadText(UINT id) {
  // Strings are stored in blocks of 16, so a module may hold the block but
  // not this string: ask each module in turn.
  for (HINSTANCE module : {ResourceModule(), ProgramModule()}) {
    const wchar_t* text = nullptr;
    int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0 && text != nullptr) return std::wstring(text, static_cast<size_t>(length));
  }
  return std::wstring();
}

}  // namespace classlib
