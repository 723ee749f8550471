// The audio page's values (section "Engine.PlayerController"), what each of
// its controls shows for them and what its controls change; no window code.
#pragma once

#include <cstdint>
#include <string>

#include "resource_ids.h"
#include "settings_page_steps.h"


// Volumes in slider order.
constexpr int kVolumeCount = 7;
enum VolumeIndex : int { kMasterVolume, kBackVolume, kUiVolume, kSceneVolume, kPlayerVolume,
                         kAttackVolume, kNpcVolume };
// Slider positions: 0 to 1000, a volume of 1 being full volume.
constexpr int kVolumeSliderMax = 1000;

// The eight flags, in the order of their keys.
enum SoundFlag : int { kAllQuiet, kBackSoundOn, kSceneMusicLoop, kUiSoundOn, kSceneSoundOn,
                       kPlayerSoundOn, kAttackSoundOn, kNpcSoundOn, kSoundFlagCount };

struct AudioSettings {
  std::uint8_t flags[kSoundFlagCount];
  float volumes[kVolumeCount];
};

void SetAudioDefaults(AudioSettings& settings);
// Reads the fifteen keys from `file`.
void ReadAudioSettings(AudioSettings& settings, const wchar_t* file);
// Writes the fifteen keys into `file`.
void WriteAudioSettings(const AudioSettings& settings, const wchar_t* file);

// The page's steps: the load and restore defaults read the same keys.
extern const PageKeys<AudioSettings> kAudioPageKeys;

// A click on one of the seven check boxes inverts its flag; false for any
// other id.
bool ToggleSound(AudioSettings& settings, int controlId);
// The loop buttons.
void SetSceneMusicLoop(AudioSettings& settings, bool on);
// The end of a slider move (mouse or keyboard): the volume is its position.
void TakeSliderPosition(AudioSettings& settings, int volumeIndex, int position);

// Where a volume puts its slider: volume x 1000 cut toward zero (allowing for
// a float holding 0.251 a hair below it), held within the slider's range; a
// volume that is no number puts it at 0.
int VolumeSliderPosition(float volume);

// The volume held for a stored number: the number itself, also outside 0-1
// (the game reads the file too; 1.5 is saved again as 1.500000). Only what a
// float cannot hold as a finite number (no number, infinity, one too large
// for a float) is held as what its slider shows, 0 or 1: a save then writes a
// number that the readers read back as that, where the runtime would write
// "inf" or "nan", which read back as 0.
float VolumeFromStored(double stored);

// The text a save writes for a volume: "%f", unless those six decimals would
// read back at another slider position than the volume shows (0.9999999,
// shown at 999, would be written 1.000000); then the value of the position
// shown ("0.999000").
std::wstring VolumeText(float volume);

// What UpdateControls shows.
struct AudioControlStates {
  int sliderPositions[kVolumeCount];
  bool sliderEnabled[kVolumeCount];
  bool soundOnChecked;  // IDC_AUDIO_SOUND_ON: checked when not all quiet
  bool backSoundChecked, uiSoundChecked, sceneSoundChecked, playerSoundChecked,
      attackSoundChecked, npcSoundChecked;
  bool loopOnChecked, loopOffChecked;
  bool loopButtonsEnabled;
};
AudioControlStates ComputeAudioControls(const AudioSettings& settings);
