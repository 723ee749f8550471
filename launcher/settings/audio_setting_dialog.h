// The audio page of the game settings dialog (template IDD_AUDIO_PAGE): the
// master sound switch, six sound groups, the scene music loop and seven
// volumes.
#pragma once

#include <string>

#include "audio_settings.h"
#include "settings_dialog_theme.h"

class CAudioSettingDialog : public ThemedSettingsDialog {
 public:
  static constexpr UINT IDD = IDD_AUDIO_PAGE;

  // `installRoot` is the installation folder with a trailing "\"; `session`
  // is the settings dialog's, shared with the other page.
  CAudioSettingDialog(const std::wstring& installRoot, SettingsDialogSession& session);

  const AudioSettings& Settings() const { return page_.values; }

 protected:
  BOOL OnInitDialog() override;
  // The page ignores Esc.
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LoadSettings();
  void SaveSettings();
  void OnRestoreDefaults();
  void UpdateControls();
  // The end of a move of the slider with that id: its volume is its position.
  void OnVolumeReleased(int sliderId);

  std::wstring installRoot_;
  SettingsPageValues<AudioSettings> page_;
};
