// The load, save and restore-defaults steps that both settings pages follow.
// Each page gives its own key reads and writes.
#pragma once

#include <string>

#include "settings_dialog_session.h"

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

// A page's values with the three page steps over them; the load and the save
// go through the dialog's session, which both pages share.
template <class Values>
class SettingsPageValues {
 public:
  SettingsPageValues(const PageKeys<Values>& keys, SettingsDialogSession& session)
      : keys_(keys), session_(session) {
    keys_.setDefaults(values);
  }

  // The page's built-in defaults, then its keys from the player's settings.
  void Load(const std::wstring& installRoot) {
    keys_.setDefaults(values);
    session_.Load(installRoot, this, &ReadKeys);
  }
  bool Save() { return session_.Save(this, &WriteKeys); }
  void RestoreDefaults() { RestorePageDefaults(this, &ReadDefaultKeys); }
  // False when a save would store nothing (see SettingsDialogSession).
  bool SaveAllowed() const { return session_.MaySave(); }

  Values values;

 private:
  static SettingsPageValues& Of(void* page) { return *static_cast<SettingsPageValues*>(page); }
  static void ReadKeys(void* page, const wchar_t* file) { Of(page).keys_.read(Of(page).values, file); }
  static void ReadDefaultKeys(void* page, const wchar_t* file) { Of(page).keys_.readDefaults(Of(page).values, file); }
  static void WriteKeys(void* page, const wchar_t* file) { Of(page).keys_.write(Of(page).values, file); }

  const PageKeys<Values>& keys_;
  SettingsDialogSession& session_;
};

// Deletes the working copy (the dialog's closing).
void DeleteWorkingCopy();

// Writes `value` with "%d" / "%f" / as "True" or "False".
std::wstring FormatSettingInt(unsigned value);
std::wstring FormatSettingFloat(double value);
const wchar_t* FormatSettingFlag(bool on);
