/*
 * Carries out the page steps that do not depend on a page's value type, and turns values into the
 * texts stored in the files. The caller's page travels through as an untyped pointer that only its
 * own callback interprets.
 */
#include "settings_page_steps.h"

#include <windows.h>

#include <cwchar>

#include "settings_codec.h"
#include "settings_files.h"
#include "settings_paths.h"

namespace {

// Each value is formatted into a text of this many characters.
constexpr std::size_t kValueTextCapacity = 50;

}  // namespace

void RestorePageDefaults(void* page, SettingsKeysAccess readKeys) {
  if (!SettingsPathsReady()) return;
  // The callback reads the decoded scratch file, so decoding comes before it and the deletion
  // after it.
  DecodeSettingsFile(g_defaultSettingPath, g_defaultsScratchPath);
  readKeys(page, g_defaultsScratchPath);
  DeleteSettingsFile(g_defaultsScratchPath);
}

void DeleteWorkingCopy() {
  if (SettingsPathsReady()) DeleteSettingsFile(g_workingCopyPath);
}

std::wstring FormatSettingInt(unsigned value) {
  wchar_t text[kValueTextCapacity];
  std::swprintf(text, kValueTextCapacity, L"%u", value);
  return text;
}

std::wstring FormatSettingFloat(double value) {
  wchar_t text[kValueTextCapacity];
  // A negative result means the text did not fit: 1e50 has 51 digits before its point alone.
  if (std::swprintf(text, kValueTextCapacity, L"%f", value) < 0) return L"0.000000";
  return text;
}

const wchar_t* FormatSettingFlag(bool on) { return on ? L"True" : L"False"; }
