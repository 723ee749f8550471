/*
 * Holds the rules of the video page without touching a window: its defaults, its keys in the
 * settings file, the effect of each control on the values, and the control states that follow from
 * them. Tables pair keys and buttons with members of VideoSettings through member pointers, so
 * reading, writing and button presses are short lookups. The page reaches the file functions
 * through kVideoPageKeys, calls the change functions from its handlers, and then lets
 * ComputeVideoControls derive what to show.
 */
#include "video_settings.h"

#include <cwchar>
#include <string>

#include "settings_page_steps.h"
#include "settings_readers.h"

// The position in this table is also the position in the page's list.
const ScreenSizeChoice kScreenSizeChoices[kScreenSizeChoiceCount] = {
    {1024, 768, L"1024 x 768"},
    {1280, 800, L"1280 x 800"},
    {1366, 768, L"1366 x 768"},
    {1440, 900, L"1440 x 900"},
};
// The level is what gets stored, the text what the list shows: index 3 stands for level 8.
const AntiAliasChoice kAntiAliasChoices[kAntiAliasChoiceCount] = {
    {1, L"关闭"}, {2, L"2X"}, {4, L"4X"}, {8, L"8X"}, {16, L"16X"},
};
const wchar_t kFullScreenChoiceText[] = L"全屏";
const int kVideoLabelIds[8] = {IDC_VIDEO_LABEL_RESOLUTION, IDC_VIDEO_LABEL_AUTOSET,
                               IDC_VIDEO_LABEL_ANISOTROPY, IDC_VIDEO_LABEL_SHADOW,
                               IDC_VIDEO_LABEL_LIGHT,      IDC_VIDEO_LABEL_SURFACE,
                               IDC_VIDEO_LABEL_DISTANCE,   IDC_VIDEO_LABEL_WATER_EFFECT};

namespace {

// A number key and the member it fills; the read default is the built-in one.
struct VideoNumberKey {
  // Null marks the place of a flag in the write order; such a row has no member either.
  const wchar_t* key;
  std::uint16_t VideoSettings::*member;
};

// In the order the page reads them (after the window size and the auto-set flag).
const VideoNumberKey kReadNumberKeys[] = {
    {L"EFFECTLEVEL", &VideoSettings::effectLevel},
    {L"LevelOfAnisotropy", &VideoSettings::anisotropy},
    {L"EnableWater", &VideoSettings::water},
    {L"EYESHOTDISTANCE", &VideoSettings::viewDistance},
    {L"SURFACEDETAIL", &VideoSettings::surfaceDetail},
    {L"FULLSCREENLIGHT", &VideoSettings::fullScreenLight},
    {L"ShadowQuality", &VideoSettings::shadowQuality},
    {L"VEDIOAUTOSETLEVEL", &VideoSettings::autoSetLevel},
};

// In the order the page writes them (after StartupFullscreen).
const VideoNumberKey kWriteNumberKeys[] = {
    {L"WindowedViewportX", &VideoSettings::windowedWidth},
    {L"WindowedViewportY", &VideoSettings::windowedHeight},
    {nullptr, nullptr},  // VEDIOAUTOSET, a flag, stands here
    {L"VEDIOAUTOSETLEVEL", &VideoSettings::autoSetLevel},
    {L"ShadowQuality", &VideoSettings::shadowQuality},
    {L"FULLSCREENLIGHT", &VideoSettings::fullScreenLight},
    {L"SURFACEDETAIL", &VideoSettings::surfaceDetail},
    {L"EYESHOTDISTANCE", &VideoSettings::viewDistance},
    {L"EnableWater", &VideoSettings::water},
    {L"EFFECTLEVEL", &VideoSettings::effectLevel},
    {L"LevelOfAnisotropy", &VideoSettings::anisotropy},
};

// The preset rows are filled by position, so a changed member order here silently shifts their
// numbers.
struct PresetValues {
  std::uint16_t autoSetLevel, fullScreenLight, shadowQuality, surfaceDetail, viewDistance, water,
      effectLevel;
};
// Indexed by the numeric value of VideoPreset; the rows must stay in the order of that
// enumeration.
const PresetValues kPresets[] = {
    {4, 1, 4, 4, 4, 4, 1},  // high
    {3, 1, 3, 3, 3, 4, 4},  // medium
    {2, 0, 2, 2, 2, 1, 0},  // low
};

// What each of the fifteen level buttons stores.
struct LevelButton {
  std::uint16_t VideoSettings::*member;
  std::uint16_t value;
};
// Indexed by control id minus kFirstLevelButton, so the order must match the buttons' ids. The
// sixth entry, index 5, sets surfaceDetail to 4.
const LevelButton kLevelButtons[kLevelButtonCount] = {
    {&VideoSettings::shadowQuality, 4},   {&VideoSettings::shadowQuality, 3},
    {&VideoSettings::shadowQuality, 2},   {&VideoSettings::fullScreenLight, 1},
    {&VideoSettings::fullScreenLight, 0}, {&VideoSettings::surfaceDetail, 4},
    {&VideoSettings::surfaceDetail, 3},   {&VideoSettings::surfaceDetail, 2},
    {&VideoSettings::viewDistance, 4},    {&VideoSettings::viewDistance, 3},
    {&VideoSettings::viewDistance, 2},    {&VideoSettings::water, 4},
    {&VideoSettings::water, 2},           {&VideoSettings::effectLevel, 1},
    {&VideoSettings::effectLevel, 0},
};

// A flag of this page is on unless its text is exactly "False".
bool ReadVideoFlag(const wchar_t* key, const wchar_t* defaultText, const wchar_t* file) {
  // The comparison is case-sensitive: "false", "0" and an empty value all count as on.
  return ReadSettingText(kWindowsClientSection, key, defaultText, file) != L"False";
}

std::uint16_t ReadVideoNumber(const wchar_t* key, std::uint16_t defaultValue, const wchar_t* file) {
  // Only the low 16 bits survive: 65537 becomes 1 and -1 becomes 65535.
  return static_cast<std::uint16_t>(ReadWindowsClientInt(key, defaultValue, file));
}

// Checks the first button for 4, the second for 3, the third for any other value.
void CheckThreeLevels(VideoControlStates& states, int firstId, std::uint16_t value) {
  // A value outside the known levels, such as 0 or 7, ends up on the third button.
  const int index = value == 4 ? 0 : value == 3 ? 1 : 2;
  // The three buttons need consecutive ids. The `checked` array counts from IDC_VIDEO_PRESET_HIGH,
  // which is subtracted to get the position.
  for (int i = 0; i < 3; ++i) states.checked[firstId + i - IDC_VIDEO_PRESET_HIGH] = (i == index);
}

}  // namespace

// The levels are independent of autoSetLevel: that is 2 here, while shadowQuality is 4, where the
// low preset has 2.
void SetVideoDefaults(VideoSettings& s) {
  s.fullScreen = 0;
  s.windowedWidth = 1024;
  s.windowedHeight = 768;
  s.autoSet = 1;
  s.autoSetLevel = 2;
  s.shadowQuality = 4;
  s.fullScreenLight = 1;
  s.surfaceDetail = 3;
  s.viewDistance = 3;
  s.water = 4;
  s.effectLevel = 1;
  s.anisotropy = 1;
}

void ReadVideoSettings(VideoSettings& s, const wchar_t* file, bool withWindowSize) {
  // The fallbacks come from a separate set of defaults, so a missing key yields the built-in value
  // and not whatever `s` held before.
  VideoSettings defaults;
  SetVideoDefaults(defaults);
  // Without the window size, the full-screen flag and both dimensions in `s` are left as they are;
  // restoring defaults relies on this.
  if (withWindowSize) {
    s.fullScreen = ReadVideoFlag(L"StartupFullscreen", L"False", file);
    s.windowedWidth = ReadVideoNumber(L"WindowedViewportX", defaults.windowedWidth, file);
    s.windowedHeight = ReadVideoNumber(L"WindowedViewportY", defaults.windowedHeight, file);
  }
  s.autoSet = ReadVideoFlag(L"VEDIOAUTOSET", L"True", file);
  for (const VideoNumberKey& key : kReadNumberKeys) {
    s.*key.member = ReadVideoNumber(key.key, defaults.*key.member, file);
  }
}

void WriteVideoSettings(const VideoSettings& s, const wchar_t* file) {
  WriteSettingText(kWindowsClientSection, L"StartupFullscreen", FormatSettingFlag(s.fullScreen != 0), file);
  for (const VideoNumberKey& key : kWriteNumberKeys) {
    // Tested before the member is used, since this row's member pointer is null and must not be
    // dereferenced.
    if (key.key == nullptr) {
      WriteSettingText(kWindowsClientSection, L"VEDIOAUTOSET", FormatSettingFlag(s.autoSet != 0), file);
    } else {
      WriteSettingText(kWindowsClientSection, key.key, FormatSettingInt(s.*key.member), file);
    }
  }
}

// The entries follow the member order of PageKeys: defaults, load, restore defaults, write. The
// two lambdas differ only in whether the window size is read.
const PageKeys<VideoSettings> kVideoPageKeys = {
    &SetVideoDefaults,
    [](VideoSettings& s, const wchar_t* file) { ReadVideoSettings(s, file, true); },
    [](VideoSettings& s, const wchar_t* file) { ReadVideoSettings(s, file, false); },
    &WriteVideoSettings,
};

// Sets the seven members a preset covers; autoSet, the window size, the full-screen flag and
// anisotropy keep their values.
void ApplyVideoPreset(VideoSettings& s, VideoPreset preset) {
  const PresetValues& v = kPresets[static_cast<int>(preset)];
  s.autoSetLevel = v.autoSetLevel;
  s.fullScreenLight = v.fullScreenLight;
  s.shadowQuality = v.shadowQuality;
  s.surfaceDetail = v.surfaceDetail;
  s.viewDistance = v.viewDistance;
  s.water = v.water;
  s.effectLevel = v.effectLevel;
}

void SelectResolution(VideoSettings& s, int index) {
  if (index == kFullScreenChoiceIndex) {
    // The windowed size is kept, so it is still written to the file while full screen is chosen.
    s.fullScreen = 1;
  } else if (index >= 0 && index < kScreenSizeChoiceCount) {
    s.windowedWidth = kScreenSizeChoices[index].width;
    s.windowedHeight = kScreenSizeChoices[index].height;
    s.fullScreen = 0;
  }
}

void TurnAutoSetOn(VideoSettings& s) {
  s.autoSet = 1;
  // 4 picks high, 2 picks low, and anything else picks medium. The preset then rewrites
  // autoSetLevel, so a stray 7 becomes 3.
  ApplyVideoPreset(s, s.autoSetLevel == 4   ? VideoPreset::High
                      : s.autoSetLevel == 2 ? VideoPreset::Low
                                            : VideoPreset::Medium);
}

// The levels stay as they are, so manual choices start from the values the automatic mode left.
void TurnAutoSetOff(VideoSettings& s) { s.autoSet = 0; }

void SelectAnisotropy(VideoSettings& s, int index) {
  // With no selection the index is -1 and the current level stays.
  if (index >= 0 && index < kAntiAliasChoiceCount) s.anisotropy = kAntiAliasChoices[index].level;
}

bool PressLevelButton(VideoSettings& s, int controlId) {
  const int index = controlId - kFirstLevelButton;
  // An id outside the level buttons is rejected before it can index the table.
  if (index < 0 || index >= kLevelButtonCount) return false;
  s.*kLevelButtons[index].member = kLevelButtons[index].value;
  return true;
}

// Depends on the values alone and changes nothing, so it can be called after any change.
VideoControlStates ComputeVideoControls(const VideoSettings& s) {
  // Value-initialised, so buttons not set below stay unchecked.
  VideoControlStates states{};
  // Stays -1 when no listed size matches both dimensions: 1280 x 768 fits neither 1280 x 800 nor
  // 1366 x 768.
  states.resolutionIndex = -1;
  if (s.fullScreen != 0) {
    states.resolutionIndex = kFullScreenChoiceIndex;
  } else {
    for (int i = 0; i < kScreenSizeChoiceCount; ++i) {
      if (kScreenSizeChoices[i].width == s.windowedWidth &&
          kScreenSizeChoices[i].height == s.windowedHeight) {
        states.resolutionIndex = i;
        break;
      }
    }
  }
  states.autoSetOnChecked = s.autoSet != 0;
  states.autoSetOffChecked = s.autoSet == 0;
  // Presets and manual controls exclude each other: exactly one of the two groups is enabled.
  states.presetsEnabled = s.autoSet != 0;
  states.manualEnabled = s.autoSet == 0;
  states.anisotropyIndex = -1;
  for (int i = 0; i < kAntiAliasChoiceCount; ++i) {
    // The levels in the table are distinct, so at most one entry matches; a stored 3 matches none
    // and leaves -1.
    if (kAntiAliasChoices[i].level == s.anisotropy) states.anisotropyIndex = i;
  }
  CheckThreeLevels(states, IDC_VIDEO_PRESET_HIGH, s.autoSetLevel);
  CheckThreeLevels(states, IDC_VIDEO_SHADOW_HIGH, s.shadowQuality);
  CheckThreeLevels(states, IDC_VIDEO_SURFACE_HIGH, s.surfaceDetail);
  CheckThreeLevels(states, IDC_VIDEO_DISTANCE_FAR, s.viewDistance);
  states.checked[IDC_VIDEO_LIGHT_ON - IDC_VIDEO_PRESET_HIGH] = s.fullScreenLight != 0;
  states.checked[IDC_VIDEO_LIGHT_OFF - IDC_VIDEO_PRESET_HIGH] = s.fullScreenLight == 0;
  // Any nonzero level shows as on, which includes the 4 that the medium preset stores.
  states.checked[IDC_VIDEO_EFFECT_ON - IDC_VIDEO_PRESET_HIGH] = s.effectLevel != 0;
  states.checked[IDC_VIDEO_EFFECT_OFF - IDC_VIDEO_PRESET_HIGH] = s.effectLevel == 0;
  states.checked[IDC_VIDEO_WATER_HIGH - IDC_VIDEO_PRESET_HIGH] = s.water == 4;
  // Low covers everything but 4: both the 2 stored by the low button and the 1 stored by the low
  // preset.
  states.checked[IDC_VIDEO_WATER_LOW - IDC_VIDEO_PRESET_HIGH] = s.water != 4;
  return states;
}
