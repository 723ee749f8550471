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

// How a page reads and writes its values.
template <class Values>
struct PageKeys {
  void (*setDefaults)(Values& values);
  // The keys read by the load step.
  void (*read)(Values& values, const wchar_t* file);
  // The keys read by restore defaults.
  void (*readDefaults)(Values& values, const wchar_t* file);
  void (*write)(const Values& values, const wchar_t* file);
};

// A page's values with the three page steps over them.
template <class Values>
class SettingsPageValues {
 public:
  explicit SettingsPageValues(const PageKeys<Values>& keys) : keys_(keys) { keys_.setDefaults(values); }

  // The page's built-in defaults, then its keys from the player's settings.
  void Load(const std::wstring& installRoot) {
    keys_.setDefaults(values);
    saveAllowed_ = LoadPageSettings(installRoot, this, &ReadKeys);
  }
  bool Save() { return SavePageSettings(saveAllowed_, this, &WriteKeys); }
  void RestoreDefaults() { RestorePageDefaults(this, &ReadDefaultKeys); }
  // False when the player's file could not be read: the page never saves over it.
  bool SaveAllowed() const { return saveAllowed_; }

  Values values;

 private:
  static SettingsPageValues& Of(void* page) { return *static_cast<SettingsPageValues*>(page); }
  static void ReadKeys(void* page, const wchar_t* file) { Of(page).keys_.read(Of(page).values, file); }
  static void ReadDefaultKeys(void* page, const wchar_t* file) { Of(page).keys_.readDefaults(Of(page).values, file); }
  static void WriteKeys(void* page, const wchar_t* file) { Of(page).keys_.write(Of(page).values, file); }

  const PageKeys<Values>& keys_;
  bool saveAllowed_ = false;
};

// Deletes the working copy (the dialog's closing).
void DeleteWorkingCopy();

// Writes `value` with "%d" / "%f" / as "True" or "False".
std::wstring FormatSettingInt(unsigned value);
std::wstring FormatSettingFloat(double value);
const wchar_t* FormatSettingFlag(bool on);
