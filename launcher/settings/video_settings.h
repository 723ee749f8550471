// The video page's values (section "WinDrv.WindowsClient"), what each of its
// controls shows for them and what its controls change; no window code.
#pragma once

#include <cstdint>

#include "resource_ids.h"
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

// The fifteen manual level buttons, IDC_VIDEO_SHADOW_HIGH to
// IDC_VIDEO_EFFECT_OFF.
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
// One of the fifteen level buttons; false for any other id.
bool PressLevelButton(VideoSettings& settings, int controlId);

// What UpdateControls shows.
struct VideoControlStates {
  int resolutionIndex;  // -1 leaves the list's selection as it is
  int anisotropyIndex;  // -1 leaves the list's selection as it is
  bool autoSetOnChecked;
  bool autoSetOffChecked;
  bool presetsEnabled;
  bool manualEnabled;  // the anisotropy list and the fifteen level buttons
  // Check state of the preset buttons and the level buttons, indexed by
  // control id - IDC_VIDEO_PRESET_HIGH (IDC_VIDEO_ANISOTROPY, the list between
  // them, stays false).
  bool checked[19];
  bool IsChecked(int controlId) const { return checked[controlId - IDC_VIDEO_PRESET_HIGH]; }
};
VideoControlStates ComputeVideoControls(const VideoSettings& settings);
