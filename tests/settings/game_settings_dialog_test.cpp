// The game settings dialog on screen, driven from another thread the way a
// player's input reaches it: clicks and keys as messages to the controls,
// and real keys and clicks (SendInput) where the keyboard is what is tried.
#include "game_settings_dialog.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "classlib/resource_module.h"
#include "player_input.h"
#include "settings_codec.h"
#include "settings_fixture.h"
#include "settings_readers.h"
#include "settings_text_stream.h"

namespace {

using namespace std::string_literals;

constexpr auto kPatience = std::chrono::seconds(30);

bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Sleep(20);
  }
  return true;
}

std::string MarkerOf(const std::string& plain) { return MarkerFile(TextModeWrite(ScrambleBytes(plain))); }

// The dialog, run modally on its own thread as the main window runs it.
class RunningDialog {
 public:
  // `beforeRun` runs on the dialog's thread before the dialog is made.
  explicit RunningDialog(const std::wstring& root, const std::function<void()>& beforeRun = nullptr) {
    thread_ = std::thread([this, root, beforeRun] {
      threadId_ = GetCurrentThreadId();
      if (beforeRun) beforeRun();
      {
        CGameSettingsDialog dialog(root);
        globalDuringRun_ = g_gameSettingsDialog == &dialog;
        result_ = dialog.DoModal();
      }
      globalAfterRun_ = g_gameSettingsDialog;
    });
    WaitUntil([this] { return (dialog_ = FindDialog()) != nullptr || finished(); });
  }
  ~RunningDialog() {
    if (dialog_ != nullptr && IsWindow(dialog_)) PostMessageW(dialog_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  HWND dialog() const { return dialog_; }
  // Waits for the dialog's end; its result.
  INT_PTR Finish() {
    thread_.join();
    thread_ = std::thread([] {});
    return result_;
  }
  bool finished() const { return result_ != kRunning; }
  bool globalDuringRun() const { return globalDuringRun_; }
  bool globalClearedAfterRun() const { return globalAfterRun_ == nullptr; }

  // The page that holds a control with this id.
  HWND PageWith(int controlId) const {
    HWND tab = GetDlgItem(dialog_, IDC_SETTINGS_TAB);
    for (HWND page = GetWindow(tab, GW_CHILD); page != nullptr; page = GetWindow(page, GW_HWNDNEXT)) {
      if (GetDlgItem(page, controlId) != nullptr) return page;
    }
    return nullptr;
  }

 private:
  static constexpr INT_PTR kRunning = -12345;
  static BOOL CALLBACK TakeVisibleDialog(HWND window, LPARAM found) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (IsWindowVisible(window) && lstrcmpW(className, L"#32770") == 0) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }
  HWND FindDialog() const {
    if (threadId_ == 0) return nullptr;
    HWND found = nullptr;
    EnumThreadWindows(threadId_, &TakeVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  std::thread thread_;
  DWORD threadId_ = 0;
  HWND dialog_ = nullptr;
  INT_PTR result_ = kRunning;
  bool globalDuringRun_ = false;
  CGameSettingsDialog* globalAfterRun_ = reinterpret_cast<CGameSettingsDialog*>(1);
};

// What a player does.
void Click(HWND page, int id) { SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0); }
void PressKey(HWND control, UINT key) {
  SendMessageW(control, WM_KEYDOWN, key, 1);
  SendMessageW(control, WM_KEYUP, key, 0xC0000001);
}
void ClickAt(HWND control, const RECT& rect) {
  const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(control, WM_LBUTTONUP, 0, at);
}
void ClickTab(HWND dialog, int index) {
  HWND tab = GetDlgItem(dialog, IDC_SETTINGS_TAB);
  RECT item = {};
  SendMessageW(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
  ClickAt(tab, item);
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
int Selection(HWND page, int id) { return static_cast<int>(SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0)); }
int Position(HWND page, int id) { return static_cast<int>(SendDlgItemMessageW(page, id, TBM_GETPOS, 0, 0)); }

// What the screen shows of a window (0x00RRGGBB, rows from the top).
struct Photo {
  RECT rect;
  int width;
  int height;
  std::vector<std::uint32_t> pixels;

  // Pixels of a control's area that have the colour.
  int CountColour(HWND control, COLORREF colour) const {
    RECT area = {};
    GetWindowRect(control, &area);
    const std::uint32_t wanted = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    int count = 0;
    for (LONG y = std::max(area.top, rect.top); y < std::min(area.bottom, rect.bottom); ++y) {
      for (LONG x = std::max(area.left, rect.left); x < std::min(area.right, rect.right); ++x) {
        if ((pixels[static_cast<std::size_t>(y - rect.top) * width + (x - rect.left)] & 0xFFFFFF) == wanted) ++count;
      }
    }
    return count;
  }
};

Photo Photograph(HWND window) {
  Photo photo;
  GetWindowRect(window, &photo.rect);
  photo.width = photo.rect.right - photo.rect.left;
  photo.height = photo.rect.bottom - photo.rect.top;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = photo.width;
  info.bmiHeader.biHeight = -photo.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, photo.width, photo.height, screen, photo.rect.left, photo.rect.top, SRCCOPY);
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  photo.pixels.assign(first, first + static_cast<std::size_t>(photo.width) * photo.height);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  return photo;
}

// Saves a photograph as a 24-bit bitmap file, a test artefact for people.
void SavePhoto(const Photo& photo, const wchar_t* fileName) {
  const DWORD rowBytes = (static_cast<DWORD>(photo.width) * 3 + 3) & ~3u;
  BITMAPFILEHEADER head = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = photo.width;
  info.biHeight = photo.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof(head) + sizeof(info);
  head.bfSize = head.bfOffBits + rowBytes * photo.height;
  std::string file(reinterpret_cast<const char*>(&head), sizeof(head));
  file.append(reinterpret_cast<const char*>(&info), sizeof(info));
  for (int y = photo.height - 1; y >= 0; --y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < photo.width; ++x) {
      const std::uint32_t p = photo.pixels[static_cast<std::size_t>(y) * photo.width + x];
      row[x * 3] = static_cast<char>(p & 0xFF);
      row[x * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
    }
    file += row;
  }
  WriteFileBytes(fileName, file);
}

// Photographs the window until every listed control shows gold pixels (the
// theme's labels and buttons, drawn once the window has painted), saves that
// photograph and says whether it came.
bool PhotographShown(HWND window, const std::vector<HWND>& goldControls, const wchar_t* fileName) {
  Photo photo;
  const bool shown = WaitUntil([&] {
    photo = Photograph(window);
    for (HWND control : goldControls) {
      if (photo.CountColour(control, settings_theme::kGold) < 10) return false;
    }
    return true;
  });
  SavePhoto(photo, fileName);
  return shown;
}

class GameSettingsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = LoadLibraryW(L"Brevanix.dll");
    classlib::SetResourceModule(library_);
  }
  static void TearDownTestSuite() {
    classlib::SetResourceModule(nullptr);
    if (library_ != nullptr) FreeLibrary(library_);
  }
  void SetUp() override { ASSERT_NE(nullptr, library_) << "the stand-in resource library"; }

  SettingsFolder folder_;
  static HMODULE library_;
};
HMODULE GameSettingsDialogTest::library_ = nullptr;

const char kPlayerFile[] =
    "[Engine.Engine]\nGameName=\xC5\xAE\xC9\xF1\n"
    "[WinDrv.WindowsClient]\nWindowedViewportX=1366\nWindowedViewportY=768\nVEDIOAUTOSET=False\n"
    "VEDIOAUTOSETLEVEL=4\nShadowQuality=3\nLevelOfAnisotropy=8\nMouseSpeed=3\n"
    "[Engine.PlayerController]\nMajorSoundVol=0.3333\nBackSoundVol=1.5\nSceneMusicLoop=False\nBindings=Jump\n";

// Both tabs as the player sees and uses them; what was saved from each page.
TEST_F(GameSettingsDialogTest, PlayerEditsBothPagesAndSaves) {
  folder_.SetPersonal(MarkerOf(kPlayerFile));
  RunningDialog run(folder_.root());
  HWND dialog = run.dialog();
  ASSERT_NE(nullptr, dialog) << "the dialog did not appear";
  EXPECT_TRUE(run.globalDuringRun());
  HWND video = run.PageWith(IDC_VIDEO_RESOLUTION);
  HWND audio = run.PageWith(IDC_AUDIO_FIRST_SLIDER);
  ASSERT_NE(nullptr, video);
  ASSERT_NE(nullptr, audio);
  EXPECT_TRUE(IsWindowVisible(video));
  EXPECT_FALSE(IsWindowVisible(audio));

  // The video page shows the file's values.
  EXPECT_EQ(2, Selection(video, IDC_VIDEO_RESOLUTION));
  EXPECT_EQ(3, Selection(video, IDC_VIDEO_ANISOTROPY));
  EXPECT_TRUE(Checked(video, IDC_VIDEO_AUTOSET_OFF));
  EXPECT_TRUE(Checked(video, IDC_VIDEO_SHADOW_MEDIUM));
  EXPECT_TRUE(Enabled(video, IDC_VIDEO_SHADOW_HIGH));
  EXPECT_FALSE(Enabled(video, IDC_VIDEO_PRESET_HIGH));
  // The labels' Chinese texts and the buttons are drawn in gold.
  EXPECT_TRUE(PhotographShown(dialog,
                              {GetDlgItem(video, IDC_VIDEO_LABEL_RESOLUTION), GetDlgItem(video, IDC_VIDEO_LABEL_SHADOW),
                               GetDlgItem(video, IDC_VIDEO_SAVE), GetDlgItem(dialog, IDC_SETTINGS_CLOSE)},
                              L"game_settings_video_tab.bmp"));

  // Automatic quality with the stored level 4: the high preset.
  Click(video, IDC_VIDEO_AUTOSET_ON);
  EXPECT_TRUE(Checked(video, IDC_VIDEO_PRESET_HIGH));
  EXPECT_TRUE(Checked(video, IDC_VIDEO_SHADOW_HIGH));
  EXPECT_FALSE(Enabled(video, IDC_VIDEO_SHADOW_HIGH));
  EXPECT_TRUE(Enabled(video, IDC_VIDEO_PRESET_LOW));
  // The next size in the list, chosen with the keyboard.
  PressKey(GetDlgItem(video, IDC_VIDEO_RESOLUTION), VK_DOWN);
  EXPECT_EQ(3, Selection(video, IDC_VIDEO_RESOLUTION));
  Click(video, IDC_VIDEO_SAVE);

  // The audio tab.
  ClickTab(dialog, 1);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(audio) != FALSE; }));
  EXPECT_FALSE(IsWindowVisible(video));
  EXPECT_EQ(333, Position(audio, IDC_AUDIO_FIRST_SLIDER + kMasterVolume));
  EXPECT_EQ(1000, Position(audio, IDC_AUDIO_FIRST_SLIDER + kBackVolume));
  EXPECT_TRUE(Checked(audio, IDC_AUDIO_LOOP_OFF));
  EXPECT_TRUE(PhotographShown(dialog,
                              {GetDlgItem(audio, IDC_AUDIO_SAVE), GetDlgItem(audio, IDC_AUDIO_DEFAULTS),
                               GetDlgItem(audio, IDC_AUDIO_FIRST_SLIDER + kMasterVolume)},
                              L"game_settings_audio_tab.bmp"));

  // A keyboard move of the master slider is kept through a refresh.
  PressKey(GetDlgItem(audio, IDC_AUDIO_FIRST_SLIDER + kMasterVolume), VK_LEFT);
  EXPECT_EQ(332, Position(audio, IDC_AUDIO_FIRST_SLIDER + kMasterVolume));
  Click(audio, IDC_AUDIO_UI_SOUND);
  EXPECT_FALSE(Checked(audio, IDC_AUDIO_UI_SOUND));
  EXPECT_FALSE(Enabled(audio, IDC_AUDIO_FIRST_SLIDER + kUiVolume));
  EXPECT_EQ(332, Position(audio, IDC_AUDIO_FIRST_SLIDER + kMasterVolume));
  // A press and release on the scene slider's thumb without moving it.
  HWND scene = GetDlgItem(audio, IDC_AUDIO_FIRST_SLIDER + kSceneVolume);
  RECT thumb = {};
  SendMessageW(scene, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  ClickAt(scene, thumb);
  EXPECT_EQ(500, Position(audio, IDC_AUDIO_FIRST_SLIDER + kSceneVolume));
  Click(audio, IDC_AUDIO_SAVE);

  // Back on the video tab, the page shows what it held.
  ClickTab(dialog, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(video) != FALSE; }));
  EXPECT_FALSE(IsWindowVisible(audio));
  EXPECT_EQ(3, Selection(video, IDC_VIDEO_RESOLUTION));
  EXPECT_TRUE(Checked(video, IDC_VIDEO_PRESET_HIGH));

  Click(dialog, IDC_SETTINGS_CLOSE);
  EXPECT_EQ(1, run.Finish());
  EXPECT_TRUE(run.globalClearedAfterRun());
  EXPECT_FALSE(FileExists(g_workingCopyPath)) << "the close button deletes the working copy";

  const std::wstring check = folder_.System(L"check.ini");
  const std::string personal = folder_.Personal();
  ASSERT_GT(personal.size(), kSettingsHeadSize);
  WriteFileBytes(check, ScrambleBytes(TextModeRead(personal.substr(kSettingsHeadSize))));
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
  } saved[] = {
      {kWindowsClientSection, L"WindowedViewportX", L"1440"},
      {kWindowsClientSection, L"WindowedViewportY", L"900"},
      {kWindowsClientSection, L"VEDIOAUTOSET", L"True"},
      {kWindowsClientSection, L"ShadowQuality", L"4"},
      {kWindowsClientSection, L"LevelOfAnisotropy", L"8"},
      {kWindowsClientSection, L"MouseSpeed", L"3"},
      {kPlayerControllerSection, L"MajorSoundVol", L"0.332000"},
      {kPlayerControllerSection, L"BackSoundVol", L"1.500000"},  // shown full, kept as the file had it
      {kPlayerControllerSection, L"SceneSoundVol", L"0.500000"},
      {kPlayerControllerSection, L"UiSoundOn", L"False"},
      {kPlayerControllerSection, L"SceneMusicLoop", L"False"},
      {kPlayerControllerSection, L"Bindings", L"Jump"},
  };
  for (const auto& s : saved) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(std::wstring(s.value), ReadSettingText(s.section, s.key, L"(missing)", check.c_str()));
  }
}

// The close box ends the dialog with the cancel code, deletes the working
// copy and saves nothing; restore defaults shows Default.ini's values.
TEST_F(GameSettingsDialogTest, RestoreDefaultsThenCloseBoxSavesNothing) {
  const std::string original = MarkerOf("[Engine.PlayerController]\nMajorSoundVol=0.9\n");
  folder_.SetPersonal(original);
  folder_.SetDefault("[Engine.PlayerController]\r\nMajorSoundVol=0.1\r\nAllQuiet=True\r\n"
                     "[WinDrv.WindowsClient]\r\nShadowQuality=2\r\nVEDIOAUTOSET=False\r\n");
  RunningDialog run(folder_.root());
  ASSERT_NE(nullptr, run.dialog());
  HWND video = run.PageWith(IDC_VIDEO_RESOLUTION);
  HWND audio = run.PageWith(IDC_AUDIO_FIRST_SLIDER);
  EXPECT_EQ(900, Position(audio, IDC_AUDIO_FIRST_SLIDER));
  EXPECT_TRUE(FileExists(g_workingCopyPath));
  Click(audio, IDC_AUDIO_DEFAULTS);
  EXPECT_EQ(100, Position(audio, IDC_AUDIO_FIRST_SLIDER));
  EXPECT_FALSE(Checked(audio, IDC_AUDIO_SOUND_ON));
  EXPECT_FALSE(Enabled(audio, IDC_AUDIO_FIRST_SLIDER));
  Click(video, IDC_VIDEO_DEFAULTS);
  EXPECT_TRUE(Checked(video, IDC_VIDEO_SHADOW_LOW));
  EXPECT_TRUE(Checked(video, IDC_VIDEO_AUTOSET_OFF));
  EXPECT_FALSE(FileExists(g_defaultsScratchPath));
  PostMessageW(run.dialog(), WM_CLOSE, 0, 0);
  EXPECT_EQ(IDCANCEL, run.Finish());
  EXPECT_FALSE(FileExists(g_workingCopyPath));
  EXPECT_EQ(original, folder_.Personal());
}

// Holds the player's file open, as another program might, from the moment
// the dialog creates its second page (the audio page, whose load then cannot
// read it) until Release.
class FileHeldFromSecondPage {
 public:
  explicit FileHeldFromSecondPage(const wchar_t* path) : path_(path) { current_ = this; }
  ~FileHeldFromSecondPage() {
    Release();
    current_ = nullptr;
  }
  // On the dialog's thread.
  void Install() { hook_ = SetWindowsHookExW(WH_CBT, &OnCbt, nullptr, GetCurrentThreadId()); }
  bool held() const { return held_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (held()) CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
  }

 private:
  static bool HasClass(HWND window, const wchar_t* name) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    return lstrcmpW(className, name) == 0;
  }
  static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    FileHeldFromSecondPage* self = current_;
    if (code == HCBT_CREATEWND && self != nullptr) {
      const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
      HWND created = reinterpret_cast<HWND>(wParam);
      if (HasClass(created, L"#32770") && create->hwndParent != nullptr &&
          HasClass(create->hwndParent, WC_TABCONTROLW) && ++self->pages_ == 2) {
        self->held_ = CreateFileW(self->path_, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        UnhookWindowsHookEx(self->hook_);
        self->hook_ = nullptr;
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static FileHeldFromSecondPage* current_;
  const wchar_t* path_;
  HHOOK hook_ = nullptr;
  int pages_ = 0;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};
FileHeldFromSecondPage* FileHeldFromSecondPage::current_ = nullptr;

// Both pages share the working copy. When the second page's load, as the real
// dialog orders its pages, cannot read the player's file, the copy is lost:
// the player's file stays byte for byte whichever page the player saves, and
// the dialog stays usable and closes as always. (The pages' shared verdict in
// its other cases is tested on the pages themselves.)
TEST_F(GameSettingsDialogTest, NoSaveAfterTheWorkingCopyIsLost) {
  const std::string original = MarkerOf(kPlayerFile);
  folder_.SetPersonal(original);
  FileHeldFromSecondPage holder(g_personalSettingPath);
  RunningDialog run(folder_.root(), [&] { holder.Install(); });
  ASSERT_NE(nullptr, run.dialog());
  HWND video = run.PageWith(IDC_VIDEO_RESOLUTION);
  HWND audio = run.PageWith(IDC_AUDIO_FIRST_SLIDER);
  ASSERT_TRUE(holder.held());
  holder.Release();
  // The video page loaded the player's values.
  EXPECT_EQ(2, Selection(video, IDC_VIDEO_RESOLUTION));
  EXPECT_FALSE(FileExists(g_workingCopyPath));
  Click(video, IDC_VIDEO_PRESET_LOW);
  Click(video, IDC_VIDEO_AUTOSET_ON);
  Click(video, IDC_VIDEO_SAVE);
  ClickTab(run.dialog(), 1);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(audio) != FALSE; }));
  Click(audio, IDC_AUDIO_UI_SOUND);
  Click(audio, IDC_AUDIO_SAVE);
  EXPECT_EQ(original, folder_.Personal());
  Click(run.dialog(), IDC_SETTINGS_CLOSE);
  EXPECT_EQ(1, run.Finish());
  EXPECT_EQ(original, folder_.Personal());
  EXPECT_FALSE(FileExists(g_workingCopyPath));
}

HWND FocusOf(HWND dialog) {
  GUITHREADINFO thread = {};
  thread.cbSize = sizeof(thread);
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &thread);
  return thread.hwndFocus;
}

std::string Describe(HWND window) {
  if (window == nullptr) return "nothing";
  char text[64] = {};
  GetWindowTextA(window, text, sizeof(text));
  return "control " + std::to_string(GetDlgCtrlID(window)) + " \"" + text + "\"";
}

// The controls of a page that Tab stops at, as the system marks them: tab
// stops that are shown and enabled, in the page's order. A group of radio
// buttons is one stop, its checked button.
std::vector<HWND> PageStops(HWND page) {
  std::vector<HWND> stops;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if ((style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) stops.push_back(child);
  }
  return stops;
}

// Presses a key once per window of `order` and sees the focus go to each in
// turn.
::testing::AssertionResult FocusFollows(HWND dialog, const std::vector<HWND>& order,
                                        const std::function<void()>& press) {
  for (std::size_t step = 0; step < order.size(); ++step) {
    press();
    if (!WaitUntil([&] { return FocusOf(dialog) == order[step]; })) {
      return ::testing::AssertionFailure() << "key " << step + 1 << ": the focus is on " << Describe(FocusOf(dialog))
                                           << " instead of " << Describe(order[step]);
    }
  }
  return ::testing::AssertionSuccess();
}

// The dialog by keyboard alone, as players know settings dialogs: Tab runs
// from the tab strip through every control of the shown page to the close
// button and round again, also after a click has put the focus into the
// page, and Shift+Tab the other way; Ctrl+Tab and Ctrl+Shift+Tab switch
// pages, round from the last to the first.
TEST_F(GameSettingsDialogTest, TheKeyboardReachesEveryControlOfTheShownPageAndSwitchesPages) {
  folder_.SetPersonal(MarkerOf(kPlayerFile));
  RunningDialog run(folder_.root());
  HWND dialog = run.dialog();
  ASSERT_NE(nullptr, dialog) << "the dialog did not appear";
  HWND tab = GetDlgItem(dialog, IDC_SETTINGS_TAB);
  HWND close = GetDlgItem(dialog, IDC_SETTINGS_CLOSE);
  HWND video = run.PageWith(IDC_VIDEO_RESOLUTION);
  HWND audio = run.PageWith(IDC_AUDIO_FIRST_SLIDER);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog && FocusOf(dialog) == tab; }))
      << "the dialog opened with the focus on " << Describe(FocusOf(dialog));
  auto tabKey = [] { ::PressKey(VK_TAB); };
  auto shiftTab = [] { PressKeyWith(VK_SHIFT, VK_TAB); };

  // From the tab strip through the page to the close button, twice round.
  std::vector<HWND> round = PageStops(video);
  ASSERT_GE(round.size(), 10u) << "the video page of a player who sets quality by hand";
  round.push_back(close);
  round.push_back(tab);
  EXPECT_TRUE(FocusFollows(dialog, round, tabKey)) << "first round";
  EXPECT_TRUE(FocusFollows(dialog, round, tabKey)) << "second round";
  // Shift+Tab the other way round.
  std::vector<HWND> back(round.rbegin() + 1, round.rend());
  back.push_back(tab);
  EXPECT_TRUE(FocusFollows(dialog, back, shiftTab));

  // A click into the page, on the shadow quality's checked button: Tab goes
  // on from there, leaves the page and comes back into it.
  HWND shadow = GetDlgItem(video, IDC_VIDEO_SHADOW_MEDIUM);
  ASSERT_TRUE(Checked(video, IDC_VIDEO_SHADOW_MEDIUM));
  ASSERT_TRUE(MoveMouseTo(CentreOf(shadow)));
  PressLeft();
  ReleaseLeft();
  ASSERT_TRUE(WaitUntil([&] { return FocusOf(dialog) == shadow; })) << Describe(FocusOf(dialog));
  const auto clicked = std::find(round.begin(), round.end(), shadow);
  ASSERT_NE(clicked, round.end());
  std::vector<HWND> fromClick(clicked + 1, round.end());
  fromClick.insert(fromClick.end(), round.begin(), clicked + 1);
  EXPECT_TRUE(FocusFollows(dialog, fromClick, tabKey));
  EXPECT_TRUE(Checked(video, IDC_VIDEO_SHADOW_MEDIUM));

  // Ctrl+Tab from inside the page: the audio page, with the focus on the
  // tab strip; Tab then runs through the audio page.
  PressKeyWith(VK_CONTROL, VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(audio) && !IsWindowVisible(video); }));
  EXPECT_EQ(1, TabCtrl_GetCurSel(tab));
  EXPECT_TRUE(WaitUntil([&] { return FocusOf(dialog) == tab; })) << Describe(FocusOf(dialog));
  std::vector<HWND> audioRound = PageStops(audio);
  ASSERT_GE(audioRound.size(), 10u);
  audioRound.push_back(close);
  audioRound.push_back(tab);
  EXPECT_TRUE(FocusFollows(dialog, audioRound, tabKey));

  // Round the pages both ways, from wherever the focus is.
  const struct {
    bool back;
    HWND shown;
  } switches[] = {{false, video}, {true, audio}, {true, video}};
  for (const auto& pageSwitch : switches) {
    if (pageSwitch.back) {
      PressKeyWith(VK_CONTROL, VK_SHIFT, VK_TAB);
    } else {
      PressKeyWith(VK_CONTROL, VK_TAB);
    }
    EXPECT_TRUE(WaitUntil([&] {
      return IsWindowVisible(pageSwitch.shown) && !IsWindowVisible(pageSwitch.shown == video ? audio : video);
    })) << (pageSwitch.back ? "Ctrl+Shift+Tab" : "Ctrl+Tab");
    EXPECT_EQ(pageSwitch.shown == video ? 0 : 1, TabCtrl_GetCurSel(tab));
    ::PressKey(VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return IsChild(pageSwitch.shown, FocusOf(dialog)) != FALSE; }))
        << "Tab did not enter the page: " << Describe(FocusOf(dialog));
  }
  MoveMouseTo(POINT{5, 5});
}

}  // namespace
