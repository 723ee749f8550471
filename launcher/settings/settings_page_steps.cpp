#include "settings_page_steps.h"

#include <windows.h>

#include <cwchar>

#include "logger.h"
#include "settings_codec.h"
#include "settings_paths.h"

namespace {

// Each value is formatted into a text of this many characters.
constexpr std::size_t kValueTextCapacity = 50;

void DeleteIfPresent(const wchar_t* path) {
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesW(path, FILE_ATTRIBUTE_ARCHIVE);
  DeleteFileW(path);
}

}  // namespace

bool LoadPageSettings(const std::wstring& installRoot, void* page, SettingsKeysAccess readKeys) {
  if (!BuildSettingsPaths(installRoot)) return false;
  bool saveAllowed = true;
  if (GetFileAttributesW(g_personalSettingPath) != INVALID_FILE_ATTRIBUTES) {
    if (DecodeSettingsFile(g_personalSettingPath, g_workingCopyPath) == DecodeResult::Failed) {
      LogError() << L"game settings: " << g_personalSettingPath
                 << L" could not be read; the settings pages will not save over it";
      saveAllowed = false;
    }
  } else {
    DecodeSettingsFile(g_defaultSettingPath, g_workingCopyPath);
  }
  readKeys(page, g_workingCopyPath);
  return saveAllowed;
}

bool SavePageSettings(bool saveAllowed, void* page, SettingsKeysAccess writeKeys) {
  if (!saveAllowed || !SettingsPathsReady()) {
    LogError() << L"game settings: not saved, the player's settings file was not loaded";
    return false;
  }
  writeKeys(page, g_workingCopyPath);
  return EncodeSettingsFile();
}

void RestorePageDefaults(void* page, SettingsKeysAccess readKeys) {
  if (!SettingsPathsReady()) return;
  DecodeSettingsFile(g_defaultSettingPath, g_defaultsScratchPath);
  readKeys(page, g_defaultsScratchPath);
  DeleteIfPresent(g_defaultsScratchPath);
}

void DeleteWorkingCopy() {
  if (SettingsPathsReady()) DeleteIfPresent(g_workingCopyPath);
}

std::wstring FormatSettingInt(unsigned value) {
  wchar_t text[kValueTextCapacity];
  std::swprintf(text, kValueTextCapacity, L"%u", value);
  return text;
}

std::wstring FormatSettingFloat(double value) {
  wchar_t text[kValueTextCapacity];
  if (std::swprintf(text, kValueTextCapacity, L"%f", value) < 0) return L"0.000000";
  return text;
}

const wchar_t* FormatSettingFlag(bool on) { return on ? L"True" : L"False"; }
