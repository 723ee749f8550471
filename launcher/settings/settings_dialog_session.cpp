#include "settings_dialog_session.h"

#include "logger.h"
#include "settings_codec.h"
#include "settings_paths.h"

void SettingsDialogSession::Load(const std::wstring& installRoot, void* page, SettingsKeysAccess readKeys) {
  loaded_ = true;
  if (!BuildSettingsPaths(installRoot)) {
    refused_ = true;
    return;
  }
  // Taken before the decode: a file that changes after this point no longer
  // matches, so the dialog refuses to save rather than store over the change.
  personal_ = TakeSettingsFileState(g_personalSettingPath);
  if (personal_.bytes || personal_.unreadable) {
    if (DecodeSettingsFile(g_personalSettingPath, g_workingCopyPath) == DecodeResult::Failed) {
      LogError() << L"game settings: " << g_personalSettingPath
                 << L" could not be read; the settings dialog will not save over it";
      refused_ = true;
    }
  } else {
    DecodeSettingsFile(g_defaultSettingPath, g_workingCopyPath);
  }
  readKeys(page, g_workingCopyPath);
  workingCopy_ = TakeSettingsFileState(g_workingCopyPath);
}

const wchar_t* SettingsDialogSession::WhyNoSave() const {
  if (!loaded_ || refused_ || !SettingsPathsReady()) return L"the player's settings file was not loaded";
  if (TakeSettingsFileState(g_workingCopyPath) != workingCopy_) {
    return L"the working copy was deleted or changed since the dialog made it";
  }
  if (TakeSettingsFileState(g_personalSettingPath) != personal_) {
    return L"the player's settings file changed since the dialog read it";
  }
  return nullptr;
}

bool SettingsDialogSession::Save(void* page, SettingsKeysAccess writeKeys) {
  if (const wchar_t* why = WhyNoSave()) {
    LogError() << L"game settings: not saved, " << why
               << (SettingsPathsReady() ? L": " : L"") << g_personalSettingPath;
    return false;
  }
  writeKeys(page, g_workingCopyPath);
  const bool stored = EncodeSettingsFile();
  // What this save left is what the next one must find.
  workingCopy_ = TakeSettingsFileState(g_workingCopyPath);
  personal_ = TakeSettingsFileState(g_personalSettingPath);
  return stored;
}
