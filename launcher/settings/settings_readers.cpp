/*
 * Reads and writes single keys through the system's profile functions, which deal only in text.
 * The typed readers therefore turn the default into text, let the system choose between it and the
 * stored value, and convert whichever comes back.
 */
#include "settings_readers.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

const wchar_t kWindowsClientSection[] = L"WinDrv.WindowsClient";
const wchar_t kPlayerControllerSection[] = L"Engine.PlayerController";

namespace {

// Includes the terminating zero; the system cuts a longer value to 127 characters.
constexpr DWORD kValueCapacity = 128;

// The readers' buffers: one pair each, used on the UI thread only.
wchar_t g_intDefaultText[kValueCapacity];
wchar_t g_intValueText[kValueCapacity];
wchar_t g_floatDefaultText[kValueCapacity];
wchar_t g_floatValueText[kValueCapacity];

}  // namespace

std::int32_t ReadWindowsClientInt(const wchar_t* key, std::int32_t defaultValue, const wchar_t* file) {
  // The buffers keep their contents between calls, so both are wiped before use.
  std::wmemset(g_intDefaultText, 0, kValueCapacity);
  std::wmemset(g_intValueText, 0, kValueCapacity);
  std::swprintf(g_intDefaultText, kValueCapacity, L"%d", static_cast<int>(defaultValue));
  GetPrivateProfileStringW(kWindowsClientSection, key, g_intDefaultText, g_intValueText,
                           kValueCapacity, file);
  // The default takes the same way back: -5 is offered as "-5" and converted to -5 when the key is
  // missing.
  return static_cast<std::int32_t>(_wtoi(g_intValueText));
}

double ReadPlayerControllerFloat(const wchar_t* key, const wchar_t* file, double defaultValue) {
  std::wmemset(g_floatDefaultText, 0, kValueCapacity);
  std::wmemset(g_floatValueText, 0, kValueCapacity);
  // "%f" keeps six decimals, so a default of 0.1234567 comes back as 0.123457.
  std::swprintf(g_floatDefaultText, kValueCapacity, L"%f", defaultValue);
  GetPrivateProfileStringW(kPlayerControllerSection, key, g_floatDefaultText, g_floatValueText,
                           kValueCapacity, file);
  return ParseSettingFloat(g_floatValueText);
}

double ParseSettingFloat(const wchar_t* text) { return _wtof(text); }

std::wstring ReadSettingText(const wchar_t* section, const wchar_t* key, const wchar_t* defaultText,
                             const wchar_t* file) {
  wchar_t text[kValueCapacity] = {};
  GetPrivateProfileStringW(section, key, defaultText, text, kValueCapacity, file);
  return text;
}

bool WriteSettingText(const wchar_t* section, const wchar_t* key, const std::wstring& text,
                      const wchar_t* file) {
  // An empty text stores an empty value. The system deletes a key only when given a null pointer,
  // which c_str() never returns.
  return WritePrivateProfileStringW(section, key, text.c_str(), file) != FALSE;
}
