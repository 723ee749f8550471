// The game settings dialog (template IDD_GAME_SETTINGS): a tab control with
// the video and the audio page. The main window's settings button runs it
// modally.
#pragma once

#include <cstdint>
#include <string>

#include "audio_setting_dialog.h"
#include "resource_ids.h"
#include "settings_dialog_session.h"
#include "settings_dialog_theme.h"
#include "vedio_setting_dialog.h"

class CGameSettingsDialog : public ThemedSettingsDialog {
 public:
  static constexpr UINT IDD = IDD_GAME_SETTINGS;

  // `installRoot` is the installation folder with a trailing "\" (the
  // application's m_installDir).
  explicit CGameSettingsDialog(const std::wstring& installRoot, HWND parent = nullptr);
  ~CGameSettingsDialog() override;

  // Ends the dialog with that code (the launcher's closing uses 0).
  using classlib::Dialog::EndDialog;

  // Tab and Shift+Tab run through the tab strip, the shown page's controls
  // and the close button; Ctrl+Tab and Ctrl+Shift+Tab show the next and the
  // previous page.
  bool PreTranslateKey(const MSG& message) override;

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnSelchangeTab();
  // Selects the tab and shows its page, as a click on the tab does.
  void ShowPage(int index);
  void OnButtonClose();
  void OnClose();

  classlib::Window* pages_[2] = {};
  // Shared by both pages: whether the working copy may be saved.
  SettingsDialogSession session_;
  CVedioSettingDialog videoPage_;
  CAudioSettingDialog audioPage_;
  std::int32_t currentPage_ = 0;
  SettingsTabControl tab_;
};

// The open game settings dialog, or nullptr.
extern CGameSettingsDialog* g_gameSettingsDialog;
