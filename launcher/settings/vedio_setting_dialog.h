// The video page of the game settings dialog (template IDD_VIDEO_PAGE): window
// size or full screen, automatic quality with three presets, or manual
// choices.
#pragma once

#include <string>

#include "settings_dialog_theme.h"
#include "video_settings.h"

class CVedioSettingDialog : public ThemedSettingsDialog {
 public:
  static constexpr UINT IDD = IDD_VIDEO_PAGE;

  // `installRoot` is the installation folder with a trailing "\"; `session`
  // is the settings dialog's, shared with the other page.
  CVedioSettingDialog(const std::wstring& installRoot, SettingsDialogSession& session);

  const VideoSettings& Settings() const { return page_.values; }

 protected:
  BOOL OnInitDialog() override;
  // The page ignores Esc.
  void OnCancel() override {}

 private:
  void LoadSettings();
  void SaveSettings();
  void OnRestoreDefaults();
  void UpdateControls();
  // A list's selection, -1 for none.
  int ListSelection(int listId) const;

  std::wstring installRoot_;
  SettingsPageValues<VideoSettings> page_;
};
