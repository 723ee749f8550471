// One opening of the game settings dialog. Both pages load into and save from
// the same working copy, so whether a save may store it is decided here, once
// for the whole dialog: a page that loaded well cannot save a working copy
// that the other page's load lost, or that vanished or changed while the
// dialog was open (the profile write would then create a file holding that
// page's section alone, and the encode would store it over every other
// section of the player's file).
#pragma once

#include <string>

#include "settings_files.h"

// Reads or writes a page's keys in the named settings file.
using SettingsKeysAccess = void (*)(void* page, const wchar_t* file);

class SettingsDialogSession {
 public:
  // A page's load: builds the settings paths, makes the working copy from
  // "PersonalSetting.ini" (or, when it does not exist, "Default.ini"), then
  // reads the page's keys from it; keys missing there keep their defaults.
  // When the paths do not fit, or the player's file exists but could not be
  // decoded, the dialog never saves.
  void Load(const std::wstring& installRoot, void* page, SettingsKeysAccess readKeys);

  // A page's save: writes its keys into the working copy and stores it in the
  // marker form. Only when MaySave(); otherwise nothing is written and an
  // ERROR line says why. True when stored.
  bool Save(void* page, SettingsKeysAccess writeKeys);

  // True when the working copy is still what this dialog made of the player's
  // file (or of "Default.ini" while there is no player's file), and the
  // player's file is still the one it was made from or last saved to.
  bool MaySave() const { return WhyNoSave() == nullptr; }

 private:
  const wchar_t* WhyNoSave() const;

  bool loaded_ = false;
  bool refused_ = false;  // a load could not read the player's file
  // The working copy as this dialog last left it, and the player's file as
  // the working copy was made from it or last saved to it.
  SettingsFileState workingCopy_;
  SettingsFileState personal_;
};
