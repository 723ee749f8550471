/*
 * Connects the video page's controls to a VideoSettings value. The constructor registers a handler
 * for each control that acts, OnInitDialog fills the lists and loads the values, and the handlers
 * then change page_.values through the rule functions of the video settings. UpdateControls
 * carries the values back to the controls, and handlers whose change affects other controls call
 * it afterwards. Changes stay in memory until the save button is pressed.
 */
#include "vedio_setting_dialog.h"

#include <commctrl.h>

namespace {

// Same order as the `presets` array in the constructor, which is matched to this one by index.
constexpr int kPresetButtons[] = {IDC_VIDEO_PRESET_HIGH, IDC_VIDEO_PRESET_MEDIUM, IDC_VIDEO_PRESET_LOW};

}  // namespace

CVedioSettingDialog::CVedioSettingDialog(const std::wstring& installRoot, SettingsDialogSession& session)
    : ThemedSettingsDialog(0), installRoot_(installRoot), page_(kVideoPageKeys, session) {
  classlib::CommandRoutes& routes = Routes();
  routes.OnCommand(IDC_VIDEO_RESOLUTION, CBN_SELCHANGE,
                   [this] { SelectResolution(page_.values, ListSelection(IDC_VIDEO_RESOLUTION)); });
  // Turning the automatic mode on also overwrites the quality levels with a preset, so the whole
  // page is refreshed, not just the two switches.
  routes.OnCommand(IDC_VIDEO_AUTOSET_ON, BN_CLICKED, [this] {
    TurnAutoSetOn(page_.values);
    UpdateControls();
  });
  routes.OnCommand(IDC_VIDEO_AUTOSET_OFF, BN_CLICKED, [this] {
    TurnAutoSetOff(page_.values);
    UpdateControls();
  });
  const VideoPreset presets[] = {VideoPreset::High, VideoPreset::Medium, VideoPreset::Low};
  for (int i = 0; i < 3; ++i) {
    // A fresh constant in each round, captured by value, so that each button keeps its own preset
    // after the loop has ended.
    const VideoPreset preset = presets[i];
    routes.OnCommand(kPresetButtons[i], BN_CLICKED, [this, preset] {
      ApplyVideoPreset(page_.values, preset);
      UpdateControls();
    });
  }
  routes.OnCommand(IDC_VIDEO_ANISOTROPY, CBN_SELCHANGE,
                   [this] { SelectAnisotropy(page_.values, ListSelection(IDC_VIDEO_ANISOTROPY)); });
  for (int id = kFirstLevelButton; id < kFirstLevelButton + kLevelButtonCount; ++id) {
    // The handler only stores the level; the id tells PressLevelButton which member and value are
    // meant.
    routes.OnCommand(id, BN_CLICKED, [this, id] { PressLevelButton(page_.values, id); });
  }
  routes.OnCommand(IDC_VIDEO_SAVE, BN_CLICKED, [this] { SaveSettings(); });
  routes.OnCommand(IDC_VIDEO_DEFAULTS, BN_CLICKED, [this] { OnRestoreDefaults(); });
}

BOOL CVedioSettingDialog::OnInitDialog() {
  ThemedSettingsDialog::OnInitDialog();
  HWND resolution = GetDlgItem(Handle(), IDC_VIDEO_RESOLUTION);
  // A list position doubles as the index into kScreenSizeChoices when a selection is handled, so
  // the entries must go in in table order. CB_INSERTSTRING keeps that order even in a sorted list.
  for (int i = 0; i < kScreenSizeChoiceCount; ++i) {
    SendMessageW(resolution, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(kScreenSizeChoices[i].text));
  }
  SendMessageW(resolution, CB_INSERTSTRING, kFullScreenChoiceIndex,
               reinterpret_cast<LPARAM>(kFullScreenChoiceText));
  HWND anisotropy = GetDlgItem(Handle(), IDC_VIDEO_ANISOTROPY);
  for (int i = 0; i < kAntiAliasChoiceCount; ++i) {
    SendMessageW(anisotropy, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(kAntiAliasChoices[i].text));
  }
  // Loading has to come before the refresh, which shows whatever page_.values holds.
  LoadSettings();
  UpdateControls();
  return TRUE;
}

void CVedioSettingDialog::LoadSettings() { page_.Load(installRoot_); }

void CVedioSettingDialog::SaveSettings() { page_.Save(); }

// Replaces the values in memory only. The window size and the full-screen flag are not among the
// keys read here and keep their current state.
void CVedioSettingDialog::OnRestoreDefaults() {
  page_.RestoreDefaults();
  UpdateControls();
}

int CVedioSettingDialog::ListSelection(int listId) const {
  return static_cast<int>(SendDlgItemMessageW(Handle(), listId, CB_GETCURSEL, 0, 0));
}

// Works in one direction, from the values to the controls. Setting a check or a list selection by
// message raises neither BN_CLICKED nor CBN_SELCHANGE, so the handlers that call this are not
// entered again.
void CVedioSettingDialog::UpdateControls() {
  const VideoControlStates states = ComputeVideoControls(page_.values);
  HWND page = Handle();
  // A negative index means the stored size is not in the list, such as 800 x 600; the list then
  // keeps its selection and the stored size stays untouched.
  if (states.resolutionIndex >= 0) SendDlgItemMessageW(page, IDC_VIDEO_RESOLUTION, CB_SETCURSEL, states.resolutionIndex, 0);
  CheckDlgButton(page, IDC_VIDEO_AUTOSET_ON, states.autoSetOnChecked ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_VIDEO_AUTOSET_OFF, states.autoSetOffChecked ? BST_CHECKED : BST_UNCHECKED);
  for (int id : kPresetButtons) EnableWindow(GetDlgItem(page, id), states.presetsEnabled);
  EnableWindow(GetDlgItem(page, IDC_VIDEO_ANISOTROPY), states.manualEnabled);
  for (int id = kFirstLevelButton; id < kFirstLevelButton + kLevelButtonCount; ++id) {
    EnableWindow(GetDlgItem(page, id), states.manualEnabled);
  }
  if (states.anisotropyIndex >= 0) SendDlgItemMessageW(page, IDC_VIDEO_ANISOTROPY, CB_SETCURSEL, states.anisotropyIndex, 0);
  // Every button is set or cleared explicitly, because CheckDlgButton does not clear the other
  // buttons of a group.
  for (int id : kPresetButtons) CheckDlgButton(page, id, states.IsChecked(id) ? BST_CHECKED : BST_UNCHECKED);
  for (int id = kFirstLevelButton; id < kFirstLevelButton + kLevelButtonCount; ++id) {
    CheckDlgButton(page, id, states.IsChecked(id) ? BST_CHECKED : BST_UNCHECKED);
  }
  // Every control of the page, the labels among them, is shown.
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    ShowWindow(child, SW_SHOW);
  }
}
