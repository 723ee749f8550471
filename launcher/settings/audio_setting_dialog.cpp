/*
 * Connects the controls of the audio page to the values held in page_. Clicks and finished slider
 * moves change page_.values, and UpdateControls computes the state of the controls from those
 * values and writes it to the window. OnInitDialog loads the values before the first such refresh,
 * and the save button hands them to page_.Save. A new control therefore needs a route in the
 * constructor and a line in UpdateControls.
 */
#include "audio_setting_dialog.h"

#include <commctrl.h>

namespace {

// The check boxes that share one click handler. The two loop buttons are not among them, because
// they pass a fixed value instead of toggling.
constexpr int kSoundSwitchIds[] = {IDC_AUDIO_SOUND_ON,    IDC_AUDIO_BACK_SOUND,   IDC_AUDIO_UI_SOUND,
                                   IDC_AUDIO_SCENE_SOUND, IDC_AUDIO_PLAYER_SOUND, IDC_AUDIO_ATTACK_SOUND,
                                   IDC_AUDIO_NPC_SOUND};

// Works only while the slider ids follow the volume order without a gap: index 2 gives 1054, the
// UI slider.
int SliderId(int volumeIndex) { return IDC_AUDIO_FIRST_SLIDER + volumeIndex; }

UINT CheckState(bool checked) { return checked ? BST_CHECKED : BST_UNCHECKED; }

}  // namespace

CAudioSettingDialog::CAudioSettingDialog(const std::wstring& installRoot, SettingsDialogSession& session)
    : ThemedSettingsDialog(0), installRoot_(installRoot), page_(kAudioPageKeys, session) {
  classlib::CommandRoutes& routes = Routes();
  for (int id : kSoundSwitchIds) {
    // The id is captured by value, as the handler runs long after the loop has ended. The whole
    // page is refreshed because one switch can also enable or disable other controls.
    routes.OnCommand(id, BN_CLICKED, [this, id] {
      ToggleSound(page_.values, id);
      UpdateControls();
    });
  }
  routes.OnCommand(IDC_AUDIO_LOOP_ON, BN_CLICKED, [this] { SetSceneMusicLoop(page_.values, true); });
  routes.OnCommand(IDC_AUDIO_LOOP_OFF, BN_CLICKED, [this] { SetSceneMusicLoop(page_.values, false); });
  for (int i = 0; i < kVolumeCount; ++i) {
    const int id = SliderId(i);
    // Sent when the mouse lets go of the slider, so a drag is stored once at its end and not at
    // every step.
    routes.OnNotify(id, NM_RELEASEDCAPTURE, [this, id](NMHDR*) -> LRESULT {
      OnVolumeReleased(id);
      return 0;
    });
    // The result goes back to the trackbar, which takes from it how to continue its drawing.
    routes.OnNotify(id, NM_CUSTOMDRAW, [](NMHDR* header) -> LRESULT {
      return DrawSettingsSlider(*reinterpret_cast<NMCUSTOMDRAW*>(header));
    });
  }
  routes.OnCommand(IDC_AUDIO_SAVE, BN_CLICKED, [this] { SaveSettings(); });
  routes.OnCommand(IDC_AUDIO_DEFAULTS, BN_CLICKED, [this] { OnRestoreDefaults(); });
}

BOOL CAudioSettingDialog::OnInitDialog() {
  ThemedSettingsDialog::OnInitDialog();
  for (int i = 0; i < kVolumeCount; ++i) {
    HWND slider = GetDlgItem(Handle(), SliderId(i));
    // The range has to be set before UpdateControls sends positions, because a trackbar limits a
    // position to its current range.
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, kVolumeSliderMax));
    SendMessageW(slider, TBM_SETTICFREQ, 1, 0);
  }
  LoadSettings();
  UpdateControls();
  return TRUE;
}

LRESULT CAudioSettingDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A move made with the keyboard ends with TB_ENDTRACK and no
  // NM_RELEASEDCAPTURE; take it too, so what the slider shows is what is saved.
  if (message == WM_HSCROLL && LOWORD(wParam) == TB_ENDTRACK && lParam != 0) {
    OnVolumeReleased(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    return 0;
  }
  return ThemedSettingsDialog::WindowProc(message, wParam, lParam);
}

void CAudioSettingDialog::OnVolumeReleased(int sliderId) {
  const int index = sliderId - IDC_AUDIO_FIRST_SLIDER;
  // The keyboard path passes on the id of whichever control sent the message, so ids outside the
  // volume sliders are dropped before they serve as an index.
  if (index < 0 || index >= kVolumeCount) return;
  const int position = static_cast<int>(SendDlgItemMessageW(Handle(), sliderId, TBM_GETPOS, 0, 0));
  TakeSliderPosition(page_.values, index, position);
}

void CAudioSettingDialog::LoadSettings() { page_.Load(installRoot_); }

void CAudioSettingDialog::SaveSettings() { page_.Save(); }

void CAudioSettingDialog::OnRestoreDefaults() {
  page_.RestoreDefaults();
  UpdateControls();
}

// Setting positions and check marks from code raises no click or release notification, so this
// does not run the handlers again.
void CAudioSettingDialog::UpdateControls() {
  const AudioControlStates states = ComputeAudioControls(page_.values);
  HWND page = Handle();
  for (int i = 0; i < kVolumeCount; ++i) {
    SendDlgItemMessageW(page, SliderId(i), TBM_SETPOS, TRUE, states.sliderPositions[i]);
  }
  CheckDlgButton(page, IDC_AUDIO_SOUND_ON, CheckState(states.soundOnChecked));
  EnableWindow(GetDlgItem(page, SliderId(kMasterVolume)), states.sliderEnabled[kMasterVolume]);
  CheckDlgButton(page, IDC_AUDIO_BACK_SOUND, CheckState(states.backSoundChecked));
  EnableWindow(GetDlgItem(page, SliderId(kBackVolume)), states.sliderEnabled[kBackVolume]);
  EnableWindow(GetDlgItem(page, IDC_AUDIO_LOOP_ON), states.loopButtonsEnabled);
  EnableWindow(GetDlgItem(page, IDC_AUDIO_LOOP_OFF), states.loopButtonsEnabled);
  CheckDlgButton(page, IDC_AUDIO_LOOP_ON, CheckState(states.loopOnChecked));
  CheckDlgButton(page, IDC_AUDIO_LOOP_OFF, CheckState(states.loopOffChecked));
  CheckDlgButton(page, IDC_AUDIO_UI_SOUND, CheckState(states.uiSoundChecked));
  CheckDlgButton(page, IDC_AUDIO_SCENE_SOUND, CheckState(states.sceneSoundChecked));
  CheckDlgButton(page, IDC_AUDIO_PLAYER_SOUND, CheckState(states.playerSoundChecked));
  CheckDlgButton(page, IDC_AUDIO_ATTACK_SOUND, CheckState(states.attackSoundChecked));
  CheckDlgButton(page, IDC_AUDIO_NPC_SOUND, CheckState(states.npcSoundChecked));
  // The master and background sliders were enabled or disabled above, next to their check boxes;
  // this covers the sliders from kUiVolume on.
  for (int i = kUiVolume; i < kVolumeCount; ++i) {
    EnableWindow(GetDlgItem(page, SliderId(i)), states.sliderEnabled[i]);
  }
}
