#pragma once

#include <windows.h>

#include <string>

namespace classlib {

// Small helpers for the UTF-16 texts of windows and dialogs.
//
// FormatText follows the C99 rules on every build, whatever the runtime's
// printf flavour: "%ls" is a wide string (wchar_t*), "%s" and "%hs" a narrow
// one (char*), "%d" an int, "%u" an unsigned int. (The Microsoft runtime's
// wide functions read "%s" as a wide string instead; never rely on that, use
// "%ls".) A format that cannot be expanded gives an empty text.
std::wstring FormatText(const wchar_t* format, ...);

// The window's text, of any length.
std::wstring WindowText(HWND window);

// A string resource in the resource lookup order (resource module first,
// then the program); empty when none holds it.
std::wstring LoadText(UINT id);

}  // namespace classlib
