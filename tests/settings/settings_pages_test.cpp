#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "audio_settings.h"
#include "log_lines.h"
#include "logger.h"
#include "settings_codec.h"
#include "settings_fixture.h"
#include "settings_page_steps.h"
#include "settings_readers.h"
#include "settings_text_stream.h"
#include "video_settings.h"

namespace {

using namespace std::string_literals;

// The page steps as the dialog's two pages run them, over one session.
using VideoPage = SettingsPageValues<VideoSettings>;
using AudioPage = SettingsPageValues<AudioSettings>;

struct DialogPages {
  SettingsDialogSession session;
  VideoPage video{kVideoPageKeys, session};
  AudioPage audio{kAudioPageKeys, session};
  // Both loads, in the dialog's order.
  void Open(const SettingsFolder& folder) {
    video.Load(folder.root());
    audio.Load(folder.root());
  }
};

// The plain text of the saved player's file.
std::string SavedText(const SettingsFolder& folder) {
  const std::string file = folder.Personal();
  if (file.size() < kSettingsHeadSize) return ""s;
  return ScrambleBytes(TextModeRead(file.substr(kSettingsHeadSize)));
}

// A section's value in the saved player's file.
std::wstring SavedValue(const SettingsFolder& folder, const wchar_t* section, const wchar_t* key) {
  const std::wstring plain = folder.System(L"check.ini");
  WriteFileBytes(plain, SavedText(folder));
  return ReadSettingText(section, key, L"(missing)", plain.c_str());
}

TEST(SettingsReaders, IntegerAndFloatConversions) {
  SettingsFolder folder;
  folder.SetDefault(
      "[WinDrv.WindowsClient]\r\nLead=\" 12abc\"\r\nWord=abc\r\nNeg=-7x\r\nBig=70000\r\n"
      "[Engine.PlayerController]\r\nVol=0.3333\r\nText=abc\r\nHalf=1.5e0z\r\n");
  const struct {
    const wchar_t* key;
    std::int32_t expected;
  } ints[] = {{L"Lead", 12}, {L"Word", 0}, {L"Neg", -7}, {L"Big", 70000}, {L"Missing", 1024}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.expected, ReadWindowsClientInt(c.key, 1024, g_defaultSettingPath));
  }
  EXPECT_FLOAT_EQ(0.3333f, static_cast<float>(ReadPlayerControllerFloat(L"Vol", g_defaultSettingPath, 0.5)));
  EXPECT_EQ(0.0, ReadPlayerControllerFloat(L"Text", g_defaultSettingPath, 0.5));
  EXPECT_EQ(1.5, ReadPlayerControllerFloat(L"Half", g_defaultSettingPath, 0.5));
  EXPECT_EQ(0.5, ReadPlayerControllerFloat(L"Missing", g_defaultSettingPath, 0.5));
  EXPECT_EQ(7, ReadWindowsClientInt(L"Lead", 7, folder.System(L"absent.ini").c_str()));
}

// The video page: what the controls show for given ini values and what a
// save writes back.
TEST(VideoSettingsPage, ValuesShownAndSaved) {
  const struct {
    const char* name;
    std::string section;
    int resolutionIndex;
    const char* savedX;
    const char* savedY;
    const char* savedFullscreen;
  } cases[] = {
      {"size in the list", "WindowedViewportX=1366\r\nWindowedViewportY=768\r\n", 2, "1366", "768", "False"},
      {"size not in the list", "WindowedViewportX=800\r\nWindowedViewportY=600\r\n", -1, "800", "600", "False"},
      {"false in lower case is on", "StartupFullscreen=false\r\n", 4, "1024", "768", "True"},
      {"exact False is off", "StartupFullscreen=False\r\n", 0, "1024", "768", "False"},
      {"numbers keep their low 16 bits", "WindowedViewportX=70000\r\nWindowedViewportY=-1\r\n", -1, "4464",
       "65535", "False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFolder folder;
    folder.SetPersonal(MarkerFile(TextModeWrite(ScrambleBytes("[WinDrv.WindowsClient]\n" + TextModeRead(c.section)))));
    DialogPages pages;
    VideoPage& video = pages.video;
    video.Load(folder.root());
    ASSERT_TRUE(video.SaveAllowed());
    EXPECT_EQ(c.resolutionIndex, ComputeVideoControls(video.values).resolutionIndex);
    ASSERT_TRUE(video.Save());
    const std::string saved(c.savedX);
    EXPECT_EQ(std::wstring(saved.begin(), saved.end()),
              SavedValue(folder, kWindowsClientSection, L"WindowedViewportX"));
    const std::string savedY(c.savedY);
    EXPECT_EQ(std::wstring(savedY.begin(), savedY.end()),
              SavedValue(folder, kWindowsClientSection, L"WindowedViewportY"));
    const std::string full(c.savedFullscreen);
    EXPECT_EQ(std::wstring(full.begin(), full.end()),
              SavedValue(folder, kWindowsClientSection, L"StartupFullscreen"));
  }
}

TEST(VideoSettingsPage, PresetsShowAndSaveTheirOddValues) {
  SettingsFolder folder;
  DialogPages pages;
  VideoPage& video = pages.video;
  video.Load(folder.root());  // neither file: built-in defaults
  EXPECT_EQ(0, ComputeVideoControls(video.values).resolutionIndex);
  EXPECT_EQ(0, ComputeVideoControls(video.values).anisotropyIndex);

  ApplyVideoPreset(video.values, VideoPreset::Medium);
  VideoControlStates states = ComputeVideoControls(video.values);
  EXPECT_TRUE(states.IsChecked(IDC_VIDEO_PRESET_MEDIUM));
  EXPECT_TRUE(states.IsChecked(IDC_VIDEO_EFFECT_ON));
  EXPECT_FALSE(states.IsChecked(IDC_VIDEO_EFFECT_OFF));
  ASSERT_TRUE(video.Save());
  EXPECT_EQ(L"4", SavedValue(folder, kWindowsClientSection, L"EFFECTLEVEL"));

  ApplyVideoPreset(video.values, VideoPreset::Low);
  states = ComputeVideoControls(video.values);
  EXPECT_TRUE(states.IsChecked(IDC_VIDEO_WATER_LOW));
  EXPECT_TRUE(states.IsChecked(IDC_VIDEO_PRESET_LOW));
  EXPECT_TRUE(states.IsChecked(IDC_VIDEO_LIGHT_OFF));
  ASSERT_TRUE(video.Save());
  EXPECT_EQ(L"1", SavedValue(folder, kWindowsClientSection, L"EnableWater"));
  EXPECT_EQ(L"2", SavedValue(folder, kWindowsClientSection, L"VEDIOAUTOSETLEVEL"));
}

TEST(VideoSettingsPage, AutoSetOnAppliesThePresetOfTheStoredLevel) {
  const struct {
    std::uint16_t level;
    int checkedPreset;
    std::uint16_t shadow;
  } cases[] = {{4, IDC_VIDEO_PRESET_HIGH, 4}, {2, IDC_VIDEO_PRESET_LOW, 2}, {3, IDC_VIDEO_PRESET_MEDIUM, 3},
               {7, IDC_VIDEO_PRESET_MEDIUM, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    VideoSettings s;
    SetVideoDefaults(s);
    s.autoSetLevel = c.level;
    s.shadowQuality = 9;  // a value from the file, replaced by the preset
    TurnAutoSetOn(s);
    EXPECT_EQ(c.shadow, s.shadowQuality);
    const VideoControlStates states = ComputeVideoControls(s);
    EXPECT_TRUE(states.IsChecked(c.checkedPreset));
    EXPECT_TRUE(states.presetsEnabled);
    EXPECT_FALSE(states.manualEnabled);
  }
  VideoSettings s;
  SetVideoDefaults(s);
  TurnAutoSetOff(s);
  const VideoControlStates off = ComputeVideoControls(s);
  EXPECT_TRUE(off.autoSetOffChecked);
  EXPECT_FALSE(off.presetsEnabled);
  EXPECT_TRUE(off.manualEnabled);
}

TEST(VideoSettingsPage, ControlsChangeTheirValues) {
  VideoSettings s;
  SetVideoDefaults(s);
  SelectResolution(s, 3);
  EXPECT_EQ(1440, s.windowedWidth);
  EXPECT_EQ(900, s.windowedHeight);
  SelectResolution(s, kFullScreenChoiceIndex);
  EXPECT_EQ(1, s.fullScreen);
  EXPECT_EQ(1440, s.windowedWidth);
  SelectResolution(s, -1);  // no selection changes nothing
  EXPECT_EQ(1, s.fullScreen);
  SelectAnisotropy(s, 4);
  EXPECT_EQ(16, s.anisotropy);
  EXPECT_EQ(4, ComputeVideoControls(s).anisotropyIndex);
  SelectAnisotropy(s, -1);
  EXPECT_EQ(16, s.anisotropy);
  const struct {
    int id;
    std::uint16_t VideoSettings::*member;
    std::uint16_t value;
  } buttons[] = {
      {IDC_VIDEO_SHADOW_HIGH, &VideoSettings::shadowQuality, 4},
      {IDC_VIDEO_SHADOW_LOW, &VideoSettings::shadowQuality, 2},
      {IDC_VIDEO_LIGHT_OFF, &VideoSettings::fullScreenLight, 0},
      {IDC_VIDEO_SURFACE_MEDIUM, &VideoSettings::surfaceDetail, 3},
      {IDC_VIDEO_DISTANCE_NEAR, &VideoSettings::viewDistance, 2},
      {IDC_VIDEO_WATER_LOW, &VideoSettings::water, 2},
      {IDC_VIDEO_EFFECT_ON, &VideoSettings::effectLevel, 1},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    ASSERT_TRUE(PressLevelButton(s, b.id));
    EXPECT_EQ(b.value, s.*b.member);
    EXPECT_TRUE(ComputeVideoControls(s).IsChecked(b.id));
  }
  EXPECT_FALSE(PressLevelButton(s, IDC_VIDEO_EFFECT_OFF + 1));
}

// Restore defaults reads Default.ini but not its window size, and saves nothing.
TEST(VideoSettingsPage, RestoreDefaultsKeepsTheWindowSizeAndDoesNotSave) {
  SettingsFolder folder;
  folder.SetDefault(
      "[WinDrv.WindowsClient]\r\nStartupFullscreen=True\r\nWindowedViewportX=1440\r\nWindowedViewportY=900\r\n"
      "ShadowQuality=2\r\nVEDIOAUTOSET=False\r\n");
  folder.SetPersonal(MarkerFile(TextModeWrite(ScrambleBytes(
      "[WinDrv.WindowsClient]\nWindowedViewportX=1280\nWindowedViewportY=800\nShadowQuality=4\n"))));
  DialogPages pages;
  VideoPage& video = pages.video;
  video.Load(folder.root());
  const std::string before = folder.Personal();
  video.RestoreDefaults();
  EXPECT_EQ(1280, video.values.windowedWidth);
  EXPECT_EQ(800, video.values.windowedHeight);
  EXPECT_EQ(0, video.values.fullScreen);
  EXPECT_EQ(2, video.values.shadowQuality);
  EXPECT_EQ(0, video.values.autoSet);
  EXPECT_EQ(3, video.values.surfaceDetail);  // missing in Default.ini: built-in
  EXPECT_EQ(before, folder.Personal());
  EXPECT_FALSE(FileExists(g_defaultsScratchPath));
}

TEST(AudioSettingsPage, VolumesShownAndSavedUntouched) {
  SettingsFolder folder;
  folder.SetDefault(
      "[Engine.PlayerController]\r\nMajorSoundVol=0.3333\r\nBackSoundVol=1.5\r\nUISoundVol=nan\r\n"
      "SceneSoundVol=1e30\r\nPlayerSoundVol=-2\r\nAllQuiet=true\r\nNPCSoundOn=1\r\n");
  DialogPages pages;
  AudioPage& audio = pages.audio;
  audio.Load(folder.root());
  AudioControlStates states = ComputeAudioControls(audio.values);
  EXPECT_EQ(333, states.sliderPositions[kMasterVolume]);
  EXPECT_EQ(1000, states.sliderPositions[kBackVolume]);
  EXPECT_EQ(1000, states.sliderPositions[kSceneVolume]);
  EXPECT_EQ(0, states.sliderPositions[kPlayerVolume]);
  EXPECT_EQ(500, states.sliderPositions[kAttackVolume]);
  EXPECT_TRUE(states.soundOnChecked);  // "true" in lower case is not all quiet
  EXPECT_FALSE(states.npcSoundChecked);  // "1" is off
  EXPECT_FALSE(states.sliderEnabled[kNpcVolume]);
  ASSERT_TRUE(audio.Save());
  EXPECT_EQ(L"0.333300", SavedValue(folder, kPlayerControllerSection, L"MajorSoundVol"));
  // Finite volumes outside the slider's range are kept as the file had them.
  EXPECT_EQ(L"1.500000", SavedValue(folder, kPlayerControllerSection, L"BackSoundVol"));
  EXPECT_EQ(L"-2.000000", SavedValue(folder, kPlayerControllerSection, L"PlayerSoundVol"));
  EXPECT_EQ(1e30f, static_cast<float>(ParseSettingFloat(
                       SavedValue(folder, kPlayerControllerSection, L"SceneSoundVol").c_str())));
  EXPECT_EQ(L"0.500000", SavedValue(folder, kPlayerControllerSection, L"AttackSoundVol"));
  EXPECT_EQ(L"False", SavedValue(folder, kPlayerControllerSection, L"AllQuiet"));
  EXPECT_EQ(L"False", SavedValue(folder, kPlayerControllerSection, L"NPCSoundOn"));
}

// A save the player never touched keeps each finite volume as the file had
// it, in six decimals, also outside the slider's range. What a float cannot
// hold as a finite number is saved as what its slider showed, as a text that
// reads back at that position: the runtime writes an infinite volume as
// "inf", which reads back as silence.
TEST(AudioSettingsPage, UntouchedSaveKeepsTheVolumeAndReadsBackAsTheSliderShowed) {
  const struct {
    const char* stored;
    int shown;
    const wchar_t* saved;
  } cases[] = {
      {"1e999", 1000, L"1.000000"},     {"3.5e38", 1000, L"1.000000"},   {"-3.5e38", 0, L"0.000000"},
      {"inf", 0, L"0.000000"},          {"nan", 0, L"0.000000"},         {"-1", 0, L"-1.000000"},
      {"2", 1000, L"2.000000"},         {"1.5", 1000, L"1.500000"},      {"1.#INF00", 1000, L"1.000000"},
      {"0.5", 500, L"0.500000"},        {"0.3333", 333, L"0.333300"},    {"1", 1000, L"1.000000"},
      {"0", 0, L"0.000000"},            {"-0", 0, L"-0.000000"},         {"abc", 0, L"0.000000"},
      {"1e-7", 0, L"0.000000"},         {"0.0009999", 0, L"0.000000"},
      // Six decimals would round these up to the next position.
      {"0.9999999", 999, L"0.999000"}, {"0.4999996", 499, L"0.499000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsFolder folder;
    folder.SetPersonal(MarkerFile(TextModeWrite(
        ScrambleBytes("[Engine.PlayerController]\nMajorSoundVol="s + c.stored + "\nBackSoundVol=0.25\n"))));
    // Opened, saved untouched, then opened and saved again: the slider shows
    // the same both times and both saves write the same text.
    for (int opening = 1; opening <= 2; ++opening) {
      SCOPED_TRACE(opening);
      DialogPages pages;
      pages.Open(folder);
      EXPECT_EQ(c.shown, ComputeAudioControls(pages.audio.values).sliderPositions[kMasterVolume]);
      ASSERT_TRUE(pages.audio.Save());
      EXPECT_EQ(std::wstring(c.saved), SavedValue(folder, kPlayerControllerSection, L"MajorSoundVol"));
      EXPECT_EQ(L"0.250000", SavedValue(folder, kPlayerControllerSection, L"BackSoundVol"));
    }
  }
}

// Every slider position the player can set shows again at the next refresh,
// and is saved as a text that reads back at that position (0.251 is held as
// a float a little below it).
TEST(AudioSettingsPage, EverySliderPositionShowsAndReadsBack) {
  for (int position = 0; position <= kVolumeSliderMax; ++position) {
    AudioSettings s;
    SetAudioDefaults(s);
    TakeSliderPosition(s, kSceneVolume, position);
    ASSERT_EQ(position, ComputeAudioControls(s).sliderPositions[kSceneVolume]) << position;
    const std::wstring text = VolumeText(s.volumes[kSceneVolume]);
    ASSERT_EQ(position, VolumeSliderPosition(VolumeFromStored(ParseSettingFloat(text.c_str())))) << position;
  }
}

TEST(AudioSettingsPage, SlidersClampWhatHasNoPosition) {
  EXPECT_EQ(0, VolumeSliderPosition(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(1000, VolumeSliderPosition(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(0, VolumeSliderPosition(-std::numeric_limits<float>::infinity()));
  EXPECT_EQ(1000, VolumeSliderPosition(std::numeric_limits<float>::max()));
  EXPECT_EQ(333, VolumeSliderPosition(0.3333f));
  EXPECT_EQ(999, VolumeSliderPosition(0.9999f));
}

TEST(AudioSettingsPage, SwitchesAndSliderMoves) {
  AudioSettings s;
  SetAudioDefaults(s);
  ASSERT_TRUE(ToggleSound(s, IDC_AUDIO_SOUND_ON));
  AudioControlStates states = ComputeAudioControls(s);
  EXPECT_FALSE(states.soundOnChecked);
  EXPECT_FALSE(states.sliderEnabled[kMasterVolume]);
  EXPECT_TRUE(states.sliderEnabled[kUiVolume]);  // the groups do not depend on it
  ASSERT_TRUE(ToggleSound(s, IDC_AUDIO_BACK_SOUND));
  SetSceneMusicLoop(s, false);
  states = ComputeAudioControls(s);
  EXPECT_FALSE(states.loopButtonsEnabled);
  EXPECT_TRUE(states.loopOffChecked);  // disabled buttons keep their check
  EXPECT_FALSE(ToggleSound(s, IDC_AUDIO_SAVE));
  TakeSliderPosition(s, kAttackVolume, 333);
  EXPECT_FLOAT_EQ(0.333f, s.volumes[kAttackVolume]);
  EXPECT_EQ(L"0.333000", FormatSettingFloat(s.volumes[kAttackVolume]));
}

// Both pages write only their own keys: everything else in the player's file
// survives a load and a save, byte for byte apart from the page's keys.
TEST(SettingsPages, OtherSectionsAndKeysSurvive) {
  SettingsFolder folder;
  const std::string original =
      "[Engine.Engine]\nRenderDevice=D3D9Drv.D3D9RenderDevice\nGameName=\xC5\xAE\xC9\xF1\n\n"
      "[WinDrv.WindowsClient]\nWindowedViewportX=1280\nWindowedViewportY=800\nMouseSpeed=3\n"
      "[Engine.PlayerController]\nAllQuiet=False\nMajorSoundVol=0.250000\nBindings=Jump Fire\n"
      "[Core.System]\nPaths=..\\System\\*.u\n";
  folder.SetPersonal(MarkerFile(TextModeWrite(ScrambleBytes(original))));
  DialogPages pages;
  VideoPage& video = pages.video;
  AudioPage& audio = pages.audio;
  pages.Open(folder);
  ASSERT_TRUE(video.Save());
  ASSERT_TRUE(audio.Save());
  const std::wstring check = folder.System(L"check.ini");
  WriteFileBytes(check, SavedText(folder));
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  } kept[] = {
      {L"Engine.Engine", L"RenderDevice", L"D3D9Drv.D3D9RenderDevice"},
      {L"WinDrv.WindowsClient", L"MouseSpeed", L"3"},
      {L"WinDrv.WindowsClient", L"WindowedViewportX", L"1280"},
      {L"Engine.PlayerController", L"Bindings", L"Jump Fire"},
      {L"Engine.PlayerController", L"MajorSoundVol", L"0.250000"},
      {L"Core.System", L"Paths", L"..\\System\\*.u"},
  };
  for (const auto& k : kept) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(std::wstring(k.value), ReadSettingText(k.section, k.key, L"(missing)", check.c_str()));
  }
  // The Chinese game name's bytes are stored as they were.
  EXPECT_NE(std::string::npos, SavedText(folder).find("GameName=\xC5\xAE\xC9\xF1\n"));
  EXPECT_EQ(0u, SavedText(folder).find("[Engine.Engine]\nRenderDevice=D3D9Drv.D3D9RenderDevice\n"));
}

// A player's file that exists but cannot be read is never saved over.
TEST(SettingsPages, NoSaveOverAnUndecodableFile) {
  SettingsFolder folder;
  const std::string original = MarkerFile(ScrambleBytes("[WinDrv.WindowsClient]\nShadowQuality=2\n"));
  folder.SetPersonal(original);
  folder.SetWorkingCopy("[WinDrv.WindowsClient]\r\nShadowQuality=3\r\n");  // left from an earlier run
  HANDLE locked = CreateFileW(g_personalSettingPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, locked);
  DialogPages pages;
  VideoPage& video = pages.video;
  video.Load(folder.root());
  CloseHandle(locked);
  EXPECT_FALSE(video.SaveAllowed());
  EXPECT_EQ(4, video.values.shadowQuality);  // the stale copy was not read
  EXPECT_FALSE(video.Save());
  EXPECT_EQ(original, folder.Personal());
}

// The dialog's pages share one working copy, so they share one verdict on
// saving: once the copy is lost or is no longer what the dialog made of the
// player's file, neither page saves (a profile write would create a file with
// that page's section alone and store it over the player's file), the file
// stays byte for byte and an ERROR line says why.
TEST(SettingsPages, NoPageSavesWhenTheWorkingCopyIsLost) {
  static TempDir logs(L"glog");
  ConfigureLauncherLog(logs.path());
  Logger::GetInstance()->sinks = kLogToFile;
  const std::wstring logFile = logs.path() + L"AutoUpdate.log.1";
  const std::string original = MarkerFile(TextModeWrite(ScrambleBytes(
      "[Engine.Engine]\nGameName=\xC5\xAE\xC9\xF1\n"
      "[WinDrv.WindowsClient]\nWindowedViewportX=1280\nShadowQuality=2\nMouseSpeed=3\n"
      "[Engine.PlayerController]\nMajorSoundVol=0.250000\nBindings=Jump Fire\n")));
  const std::string changedByTheGame = MarkerFile(TextModeWrite(ScrambleBytes(
      "[Engine.Engine]\nGameName=\xC5\xAE\xC9\xF1\n[WinDrv.WindowsClient]\nShadowQuality=3\n")));
  const struct {
    const char* name;
    // Runs after both loads, before the saves; none: the audio page's load
    // fails instead.
    std::function<void(const SettingsFolder&)> whileOpen;
    const std::string& expected;
  } cases[] = {
      {"the audio page's load cannot read the player's file", nullptr, original},
      {"the working copy deleted while the dialog is open",
       [](const SettingsFolder&) { ASSERT_TRUE(DeleteFileW(g_workingCopyPath)); }, original},
      {"the working copy replaced while the dialog is open",
       [](const SettingsFolder& f) { f.SetWorkingCopy("[WinDrv.WindowsClient]\r\nShadowQuality=1\r\n"); },
       original},
      {"the player's file rewritten by the game while the dialog is open",
       [&](const SettingsFolder& f) { f.SetPersonal(changedByTheGame); }, changedByTheGame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFolder folder;
    folder.SetPersonal(original);
    DialogPages pages;
    pages.video.Load(folder.root());
    ASSERT_TRUE(pages.video.SaveAllowed());
    if (c.whileOpen == nullptr) {
      // The player's file held by another program while the audio page loads:
      // the load deletes the working copy and cannot make a new one.
      HANDLE held = CreateFileW(g_personalSettingPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, held);
      pages.audio.Load(folder.root());
      CloseHandle(held);
      EXPECT_FALSE(FileExists(g_workingCopyPath));
    } else {
      pages.audio.Load(folder.root());
      c.whileOpen(folder);
    }
    const std::size_t mark = LogLines(logFile).size();
    EXPECT_FALSE(pages.video.SaveAllowed());
    EXPECT_FALSE(pages.video.Save());
    EXPECT_FALSE(pages.audio.Save());
    EXPECT_EQ(c.expected, folder.Personal());
    const std::vector<std::wstring> lines = LogLines(logFile);
    std::vector<std::wstring> refusals;
    for (std::size_t i = mark; i < lines.size(); ++i) {
      if (lines[i].rfind(L"ERROR:game settings: not saved", 0) == 0) refusals.push_back(lines[i]);
    }
    EXPECT_EQ(2u, refusals.size());
  }
}

// What this dialog saved is what its next save finds: both pages save, one
// after the other and again, into a player's file that did not exist.
TEST(SettingsPages, SavesFollowEachOtherFromDefaults) {
  SettingsFolder folder;
  folder.SetDefault("[Engine.Engine]\r\nGameName=x\r\n[Engine.PlayerController]\r\nMajorSoundVol=0.1\r\n");
  DialogPages pages;
  pages.Open(folder);
  ASSERT_TRUE(pages.audio.Save());
  pages.video.values.shadowQuality = 2;
  ASSERT_TRUE(pages.video.Save());
  TakeSliderPosition(pages.audio.values, kMasterVolume, 700);
  ASSERT_TRUE(pages.audio.Save());
  EXPECT_EQ(L"x", SavedValue(folder, L"Engine.Engine", L"GameName"));
  EXPECT_EQ(L"2", SavedValue(folder, kWindowsClientSection, L"ShadowQuality"));
  EXPECT_EQ(L"0.700000", SavedValue(folder, kPlayerControllerSection, L"MajorSoundVol"));
}

// A dialog that found no player's file does not save over one that appeared
// while it was open.
TEST(SettingsPages, NoSaveOverAPlayersFileThatAppeared) {
  SettingsFolder folder;
  folder.SetDefault("[WinDrv.WindowsClient]\r\nShadowQuality=2\r\n");
  DialogPages pages;
  pages.Open(folder);
  ASSERT_TRUE(pages.video.SaveAllowed());
  const std::string written = "[WinDrv.WindowsClient]\r\nShadowQuality=4\r\n";
  folder.SetPersonal(written);
  EXPECT_FALSE(pages.video.Save());
  EXPECT_EQ(written, folder.Personal());
}

TEST(SettingsPages, TooLongRootShowsDefaultsAndDoesNotSave) {
  SettingsFolder folder;
  DialogPages pages;
  AudioPage& audio = pages.audio;
  audio.values.volumes[kMasterVolume] = 0.7f;
  audio.Load(L"C:\\" + std::wstring(300, L'a') + L"\\");
  EXPECT_FALSE(audio.SaveAllowed());
  EXPECT_EQ(0.5f, audio.values.volumes[kMasterVolume]);
  EXPECT_FALSE(audio.Save());
}

}  // namespace
