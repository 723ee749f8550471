/*
 * Builds the settings paths into global buffers, as a unit: either they are all filled or they are
 * all empty. The other functions of the settings code read these buffers directly, so
 * BuildSettingsPaths has to run first.
 */
#include "settings_paths.h"

#include <cwchar>

#include "logger.h"

wchar_t g_personalSettingPath[kSettingsPathCapacity];
wchar_t g_defaultSettingPath[kSettingsPathCapacity];
wchar_t g_workingCopyPath[kSettingsPathCapacity];
wchar_t g_defaultsScratchPath[kSettingsPathCapacity];
wchar_t g_personalSettingTempPath[kSettingsPathCapacity];

namespace {

struct SettingsFile {
  wchar_t* buffer;
  const wchar_t* name;
};

// A new path needs a row here, or it is neither built nor cleared.
const SettingsFile kSettingsFiles[] = {
    {g_personalSettingPath, L"PersonalSetting.ini"},
    {g_defaultSettingPath, L"Default.ini"},
    {g_workingCopyPath, L"personal_setting.tmp"},
    {g_defaultsScratchPath, L"temp1.tmp"},
    {g_personalSettingTempPath, L"PersonalSetting.new"},
};

void ClearSettingsPaths() {
  for (const SettingsFile& file : kSettingsFiles) file.buffer[0] = L'\0';
}

}  // namespace

bool BuildSettingsPaths(const std::wstring& installRoot) {
  // Emptied first, so that a failed rebuild cannot leave paths of an earlier root.
  ClearSettingsPaths();
  for (const SettingsFile& file : kSettingsFiles) {
    const std::wstring path = installRoot + L"System\\" + file.name;
    // 259 characters still fit with the terminating zero, 260 do not. An embedded zero would
    // silently end the path early for the system calls.
    if (path.size() >= kSettingsPathCapacity || path.find(L'\0') != std::wstring::npos) {
      ClearSettingsPaths();
      LogError() << L"game settings: path too long (" << path.size() << L" characters, at most "
                 << (kSettingsPathCapacity - 1) << L"): " << path;
      return false;
    }
    std::wmemcpy(file.buffer, path.c_str(), path.size() + 1);
  }
  return true;
}

// One buffer can answer for the rest because they are filled and emptied together.
bool SettingsPathsReady() { return g_personalSettingPath[0] != L'\0'; }
