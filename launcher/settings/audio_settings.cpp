#include "audio_settings.h"

#include <cmath>
#include <limits>
#include <string>

#include "settings_page_steps.h"
#include "settings_readers.h"

namespace {

// Flag keys in the order they are read and written; all default to "True"
// but AllQuiet.
const wchar_t* const kFlagKeys[kSoundFlagCount] = {
    L"AllQuiet",     L"BackSoundOn",   L"SceneMusicLoop", L"UiSoundOn",
    L"SceneSoundOn", L"PlayerSoundOn", L"AttackSoundOn",  L"NPCSoundOn",
};
const wchar_t* const kVolumeKeys[kVolumeCount] = {
    L"MajorSoundVol",  L"BackSoundVol",   L"UISoundVol",  L"SceneSoundVol",
    L"PlayerSoundVol", L"AttackSoundVol", L"NPCSoundVol",
};
constexpr float kDefaultVolume = 0.5f;

// The check box of each flag that has one, and the flag it inverts.
struct SoundSwitch {
  int controlId;
  SoundFlag flag;
};
const SoundSwitch kSoundSwitches[] = {
    {IDC_AUDIO_SOUND_ON, kAllQuiet},          {IDC_AUDIO_BACK_SOUND, kBackSoundOn},
    {IDC_AUDIO_UI_SOUND, kUiSoundOn},         {IDC_AUDIO_SCENE_SOUND, kSceneSoundOn},
    {IDC_AUDIO_PLAYER_SOUND, kPlayerSoundOn}, {IDC_AUDIO_ATTACK_SOUND, kAttackSoundOn},
    {IDC_AUDIO_NPC_SOUND, kNpcSoundOn},
};

const wchar_t* FlagDefault(int flag) { return flag == kAllQuiet ? L"False" : L"True"; }

}  // namespace

void SetAudioDefaults(AudioSettings& s) {
  for (int i = 0; i < kSoundFlagCount; ++i) s.flags[i] = (i == kAllQuiet) ? 0 : 1;
  for (float& volume : s.volumes) volume = kDefaultVolume;
}

void ReadAudioSettings(AudioSettings& s, const wchar_t* file) {
  // A flag of this page is on only when its text is exactly "True".
  for (int i = 0; i < kSoundFlagCount; ++i) {
    s.flags[i] = ReadSettingText(kPlayerControllerSection, kFlagKeys[i], FlagDefault(i), file) == L"True";
  }
  for (int i = 0; i < kVolumeCount; ++i) {
    s.volumes[i] = VolumeFromStored(ReadPlayerControllerFloat(kVolumeKeys[i], file, kDefaultVolume));
  }
}

void WriteAudioSettings(const AudioSettings& s, const wchar_t* file) {
  for (int i = 0; i < kSoundFlagCount; ++i) {
    WriteSettingText(kPlayerControllerSection, kFlagKeys[i], FormatSettingFlag(s.flags[i] != 0), file);
  }
  for (int i = 0; i < kVolumeCount; ++i) {
    WriteSettingText(kPlayerControllerSection, kVolumeKeys[i], VolumeText(s.volumes[i]), file);
  }
}

const PageKeys<AudioSettings> kAudioPageKeys = {&SetAudioDefaults, &ReadAudioSettings, &ReadAudioSettings,
                                                &WriteAudioSettings};

bool ToggleSound(AudioSettings& s, int controlId) {
  for (const SoundSwitch& sw : kSoundSwitches) {
    if (sw.controlId == controlId) {
      s.flags[sw.flag] = s.flags[sw.flag] ? 0 : 1;
      return true;
    }
  }
  return false;
}

void SetSceneMusicLoop(AudioSettings& s, bool on) { s.flags[kSceneMusicLoop] = on ? 1 : 0; }

void TakeSliderPosition(AudioSettings& s, int volumeIndex, int position) {
  if (volumeIndex < 0 || volumeIndex >= kVolumeCount) return;
  s.volumes[volumeIndex] = static_cast<float>(position) / kVolumeSliderMax;
}

int VolumeSliderPosition(float volume) {
  // A float holds a volume such as 0.251 (position 251 / 1000) a little below
  // its decimal value at times, by at most 3e-5 of a position; cut toward zero
  // as it is, it would show at 250. The slack lets every position the player
  // sets show again, and is far below what a stored decimal can differ by.
  constexpr double kFloatSlack = 5e-5;
  const double scaled = static_cast<double>(volume) * kVolumeSliderMax + kFloatSlack;
  // Compared before the conversion: NaN, infinities and huge values have no
  // integer form.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= kVolumeSliderMax) return kVolumeSliderMax;
  return static_cast<int>(scaled);
}

float VolumeFromStored(double stored) {
  // Compared before the conversion: a double beyond a float's range has no
  // float form.
  constexpr double kFloatLimit = std::numeric_limits<float>::max();
  if (std::isnan(stored)) return 0.0f;
  if (stored > kFloatLimit) return 1.0f;
  if (stored < -kFloatLimit) return 0.0f;
  return static_cast<float>(stored);
}

std::wstring VolumeText(float volume) {
  // Held volumes are finite already; a value from elsewhere is taken as shown.
  if (!std::isfinite(volume)) volume = VolumeFromStored(volume);
  const int shown = VolumeSliderPosition(volume);
  const std::wstring text = FormatSettingFloat(volume);
  if (VolumeSliderPosition(VolumeFromStored(ParseSettingFloat(text.c_str()))) == shown) return text;
  return FormatSettingFloat(static_cast<float>(shown) / kVolumeSliderMax);
}

AudioControlStates ComputeAudioControls(const AudioSettings& s) {
  AudioControlStates states{};
  for (int i = 0; i < kVolumeCount; ++i) states.sliderPositions[i] = VolumeSliderPosition(s.volumes[i]);
  states.soundOnChecked = s.flags[kAllQuiet] == 0;
  states.sliderEnabled[kMasterVolume] = s.flags[kAllQuiet] == 0;
  states.backSoundChecked = s.flags[kBackSoundOn] != 0;
  states.sliderEnabled[kBackVolume] = s.flags[kBackSoundOn] != 0;
  states.loopButtonsEnabled = s.flags[kBackSoundOn] != 0;
  states.loopOnChecked = s.flags[kSceneMusicLoop] != 0;
  states.loopOffChecked = s.flags[kSceneMusicLoop] == 0;
  states.uiSoundChecked = s.flags[kUiSoundOn] != 0;
  states.sceneSoundChecked = s.flags[kSceneSoundOn] != 0;
  states.playerSoundChecked = s.flags[kPlayerSoundOn] != 0;
  states.attackSoundChecked = s.flags[kAttackSoundOn] != 0;
  states.npcSoundChecked = s.flags[kNpcSoundOn] != 0;
  states.sliderEnabled[kUiVolume] = states.uiSoundChecked;
  states.sliderEnabled[kSceneVolume] = states.sceneSoundChecked;
  states.sliderEnabled[kPlayerVolume] = states.playerSoundChecked;
  states.sliderEnabled[kAttackVolume] = states.attackSoundChecked;
  states.sliderEnabled[kNpcVolume] = states.npcSoundChecked;
  return states;
}
