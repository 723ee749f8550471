// Typed reads of the game's settings keys through the system's profile
// functions. A missing file or key yields the default.
#pragma once

#include <cstdint>
#include <string>

extern const wchar_t kWindowsClientSection[];     // "WinDrv.WindowsClient"
extern const wchar_t kPlayerControllerSection[];  // "Engine.PlayerController"

// The key's value in section "WinDrv.WindowsClient", converted the way the
// runtime's text-to-integer conversion does: leading blanks, an optional sign,
// decimal digits up to the first other character; 0 when there are no digits.
std::int32_t ReadWindowsClientInt(const wchar_t* key, std::int32_t defaultValue, const wchar_t* file);

// The key's value in section "Engine.PlayerController" as a floating-point
// number (ParseSettingFloat); the default is offered as "%f".
double ReadPlayerControllerFloat(const wchar_t* key, const wchar_t* file, double defaultValue);

// A value's text as the runtime's text-to-floating-point conversion reads it:
// 0 when the text holds no number (so "inf" and "nan" are 0, "1.#INF00" is 1).
double ParseSettingFloat(const wchar_t* text);

// The key's text (at most 127 characters) in the given section.
std::wstring ReadSettingText(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText,
                             const wchar_t* file);

// Writes one key; false when the system refused.
bool WriteSettingText(const wchar_t* section, const wchar_t* key, const std::wstring& text,
                      const wchar_t* file);
