// Where the game keeps its settings files: the folder "System" under the
// installation root.
#pragma once

#include <string>

// Capacity of each path buffer in wide characters, terminating zero included.
constexpr std::size_t kSettingsPathCapacity = 260;

// "PersonalSetting.ini": the player's settings, read and written by the game.
extern wchar_t g_personalSettingPath[kSettingsPathCapacity];
// "Default.ini": the game's default settings; only read.
extern wchar_t g_defaultSettingPath[kSettingsPathCapacity];
// "personal_setting.tmp": the plain working copy both pages edit.
extern wchar_t g_workingCopyPath[kSettingsPathCapacity];
// "temp1.tmp": the defaults' scratch copy while a page restores them.
extern wchar_t g_defaultsScratchPath[kSettingsPathCapacity];
// "PersonalSetting.new": the new player's file while it is written; it
// replaces "PersonalSetting.ini" only once it is complete.
extern wchar_t g_personalSettingTempPath[kSettingsPathCapacity];

// Builds every path from the installation root (ending with "\"). A path that
// would not fit its buffer is never cut: then every buffer is left empty, the
// error is logged and the result is false.
bool BuildSettingsPaths(const std::wstring& installRoot);

// True once BuildSettingsPaths has succeeded.
bool SettingsPathsReady();
