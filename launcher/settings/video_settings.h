// The video page's values (section "WinDrv.WindowsClient"), what each of its
// controls shows for them and what its controls change; no window code.
#pragma once

#include <cstdint>

#include "settings_page_steps.h"

struct ScreenSizeChoice {
  std::uint16_t width;
  std::uint16_t height;
  const wchar_t* text;
};
struct AntiAliasChoice {
  std::uint16_t level;
  const wchar_t* text;
};

constexpr int kScreenSizeChoiceCount = 4;
constexpr int kAntiAliasChoiceCount = 5;
extern const ScreenSizeChoice kScreenSizeChoices[kScreenSizeChoiceCount];
extern const AntiAliasChoice kAntiAliasChoices[kAntiAliasChoiceCount];
// The resolution list's last entry, after the four sizes.
extern const wchar_t kFullScreenChoiceText[];
constexpr int kFullScreenChoiceIndex = 4;

// Control ids of the video page (template 1006).
enum VideoControlId : int {
  IDC_VIDEO_LABEL_RESOLUTION = 1008,
  IDC_VIDEO_RESOLUTION = 1009,
  IDC_VIDEO_SAVE = 1013,
  IDC_VIDEO_DEFAULTS = 1015,
  IDC_VIDEO_AUTOSET_ON = 1030,
  IDC_VIDEO_AUTOSET_OFF = 1031,
  IDC_VIDEO_PRESET_HIGH = 1032,
  IDC_VIDEO_PRESET_MEDIUM = 1033,
  IDC_VIDEO_PRESET_LOW = 1034,
  IDC_VIDEO_ANISOTROPY = 1035,
  IDC_VIDEO_SHADOW_HIGH = 1036,
  IDC_VIDEO_SHADOW_MEDIUM = 1037,
  IDC_VIDEO_SHADOW_LOW = 1038,
  IDC_VIDEO_LIGHT_ON = 1039,
  IDC_VIDEO_LIGHT_OFF = 1040,
  IDC_VIDEO_SURFACE_HIGH = 1041,
  IDC_VIDEO_SURFACE_MEDIUM = 1042,
  IDC_VIDEO_SURFACE_LOW = 1043,
  IDC_VIDEO_DISTANCE_FAR = 1044,
  IDC_VIDEO_DISTANCE_MEDIUM = 1045,
  IDC_VIDEO_DISTANCE_NEAR = 1046,
  IDC_VIDEO_WATER_HIGH = 1047,
  IDC_VIDEO_WATER_LOW = 1048,
  IDC_VIDEO_EFFECT_ON = 1049,
  IDC_VIDEO_EFFECT_OFF = 1050,
  IDC_VIDEO_LABEL_AUTOSET = 1053,
  IDC_VIDEO_LABEL_ANISOTROPY = 1054,
  IDC_VIDEO_LABEL_SHADOW = 1055,
  IDC_VIDEO_LABEL_LIGHT = 1056,
  IDC_VIDEO_LABEL_SURFACE = 1057,
  IDC_VIDEO_LABEL_DISTANCE = 1058,
  IDC_VIDEO_LABEL_WATER_EFFECT = 1059,
};
// The fifteen manual level buttons, 1036 to 1050.
constexpr int kFirstLevelButton = IDC_VIDEO_SHADOW_HIGH;
constexpr int kLevelButtonCount = 15;
// The eight labels, shown with the rest of the page.
extern const int kVideoLabelIds[8];

struct VideoSettings {
  std::uint8_t fullScreen;
  std::uint16_t windowedWidth;
  std::uint16_t windowedHeight;
  std::uint8_t autoSet;
  std::uint16_t autoSetLevel;
  std::uint16_t anisotropy;
  std::uint16_t shadowQuality;
  std::uint16_t fullScreenLight;
  std::uint16_t surfaceDetail;
  std::uint16_t viewDistance;
  std::uint16_t water;
  std::uint16_t effectLevel;
};

enum class VideoPreset { High, Medium, Low };

// The built-in defaults (the same as the keys' read defaults).
void SetVideoDefaults(VideoSettings& settings);
// Reads the keys from `file`; the window size and full-screen flag only with
// `withWindowSize`.
void ReadVideoSettings(VideoSettings& settings, const wchar_t* file, bool withWindowSize);
// Writes the twelve keys into `file`.
void WriteVideoSettings(const VideoSettings& settings, const wchar_t* file);

// The page's steps: the load reads the window size, restore defaults leaves it.
extern const PageKeys<VideoSettings> kVideoPageKeys;

// What the controls change.
void ApplyVideoPreset(VideoSettings& settings, VideoPreset preset);
// A selection in the resolution list; a negative index (none) changes nothing.
void SelectResolution(VideoSettings& settings, int index);
// Auto-set on: the preset of the stored level (4 high, 2 low, else medium).
void TurnAutoSetOn(VideoSettings& settings);
void TurnAutoSetOff(VideoSettings& settings);
// A selection in the anisotropy list; a negative index changes nothing.
void SelectAnisotropy(VideoSettings& settings, int index);
// One of the fifteen level buttons 1036-1050; false for any other id.
bool PressLevelButton(VideoSettings& settings, int controlId);

// What UpdateControls shows.
struct VideoControlStates {
  int resolutionIndex;  // -1 leaves the list's selection as it is
  int anisotropyIndex;  // -1 leaves the list's selection as it is
  bool autoSetOnChecked;
  bool autoSetOffChecked;
  bool presetsEnabled;
  bool manualEnabled;  // the anisotropy list and the fifteen level buttons
  // Check state of the preset buttons 1032-1034 and level buttons 1036-1050,
  // indexed by control id - 1032 (1035, the list, stays false).
  bool checked[19];
  bool IsChecked(int controlId) const { return checked[controlId - IDC_VIDEO_PRESET_HIGH]; }
};
VideoControlStates ComputeVideoControls(const VideoSettings& settings);
