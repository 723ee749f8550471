// The load, save and restore-defaults steps that both settings pages follow.
// Each page gives its own key reads and writes.
#pragma once

#include <string>

// Reads or writes a page's keys in the named settings file.
using SettingsKeysAccess = void (*)(void* page, const wchar_t* file);

// Builds the settings paths and makes the working copy from
// "PersonalSetting.ini" (or, when it does not exist, "Default.ini"), then
// reads the page's keys from it; keys missing there keep their defaults.
// False when the page must not save: the paths do not fit, or the player's
// file exists but could not be decoded (a save would replace it with the
// page's keys alone).
bool LoadPageSettings(const std::wstring& installRoot, void* page, SettingsKeysAccess readKeys);

// Writes the page's keys into the working copy and stores it in the marker
// form. Does nothing when the load refused saving. True when stored.
bool SavePageSettings(bool saveAllowed, void* page, SettingsKeysAccess writeKeys);

// Reads the page's keys from a scratch copy of "Default.ini", which is
// deleted right after. Nothing is written.
void RestorePageDefaults(void* page, SettingsKeysAccess readKeys);

// Deletes the working copy (the dialog's closing).
void DeleteWorkingCopy();

// Writes `value` with "%d" / "%f" / as "True" or "False".
std::wstring FormatSettingInt(unsigned value);
std::wstring FormatSettingFloat(double value);
const wchar_t* FormatSettingFlag(bool on);
