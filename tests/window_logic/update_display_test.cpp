/*
 * Runs the status poll against a recording window and a source with fixed figures, and checks what
 * one tick does to bars, controls, texts, boxes and the timer. The recording window keeps the last
 * state of each control and also a list of events, because several rules are about order: the
 * timer stops before a box opens or the game starts. What was shown before lives in the
 * UpdateDisplayState passed to each poll. Tests about repeats therefore keep one state over
 * several ticks, while the table of status codes takes a new one for each row.
 */
#include "update_display.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "update_status.h"

namespace {

// A window that keeps what the display did to it; -1 means never touched.
class FakeDisplay : public IUpdateDisplay {
 public:
  // The maps hold numbers instead of bools so that a control without an entry can be reported as
  // -1, apart from hidden or disabled. The parameter hides the member of the same name, hence
  // "this->".
  void ShowControl(std::int32_t control, bool shown) override {
    this->shown[control] = shown ? 1 : 0;
    events.push_back(L"show");
  }
  void EnableControl(std::int32_t control, bool enabled) override {
    this->enabled[control] = enabled ? 1 : 0;
    events.push_back(L"enable");
  }
  void SetTotalProgress(std::int32_t percent) override {
    total = percent;
    events.push_back(L"total");
  }
  void SetFileProgress(std::int32_t percent) override {
    file = percent;
    events.push_back(L"file");
  }
  void SetControlText(std::int32_t control, const std::wstring& text, DisplayLayout layout) override {
    texts[control] = text;
    layouts[control] = layout;
    events.push_back(L"text " + std::to_wstring(control));
  }
  void KillStatusTimer() override {
    ++timerKills;
    events.push_back(L"kill timer");
  }
  void ShowMessageBox(const std::wstring& text) override {
    boxes.push_back(text);
    // The depth is taken while the box would be open; after the poll it is back at 0 and would
    // tell nothing.
    boxLockDepth = lockDepth;
    events.push_back(L"box");
  }
  void ShowIdle() override {
    ++idles;
    events.push_back(L"idle");
  }
  void StartGame(bool quiet) override {
    // One letter is added for each start, so comparing with L"Q" checks both the kind of start and
    // that there was just one.
    gameStarts.push_back(quiet ? L'Q' : L'N');
    events.push_back(L"start game");
  }
  // Locking isn't put in the event list. A missing unlock shows as a depth other than 0 after the
  // poll.
  void LockController() override { ++lockDepth; }
  void UnlockController() override { --lockDepth; }

  std::int32_t Shown(std::int32_t control) const { return shown.count(control) ? shown.at(control) : -1; }
  std::int32_t Enabled(std::int32_t control) const { return enabled.count(control) ? enabled.at(control) : -1; }
  // Gives the index of the first such event, or the size of the list if it never came. In a check
  // that A comes before B, a missing A fails, but a missing B would pass, so callers first make
  // sure that B is expected.
  std::size_t Position(const std::wstring& event) const {
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i] == event) return i;
    }
    return events.size();
  }

  std::map<std::int32_t, std::int32_t> shown, enabled;
  std::map<std::int32_t, std::wstring> texts;
  std::map<std::int32_t, DisplayLayout> layouts;
  // No percentage is -1, so a bar that still holds it was never set.
  std::int32_t total = -1, file = -1;
  std::int32_t timerKills = 0;
  std::int32_t idles = 0;
  std::vector<std::wstring> boxes;
  std::wstring gameStarts;
  std::int32_t lockDepth = 0, boxLockDepth = -1;
  std::vector<std::wstring> events;
};

class FakeSource : public IUpdateStatusSource {
 public:
  // The fractions tell cutting from rounding: 42.9 must show as 42 and 13.7 as 13, where rounding
  // would give 43 and 14.
  float GetTotalProgress() override { return 42.9f; }
  float GetFileProgress() override { return 13.7f; }
  std::uint32_t GetDownloadSpeed() override { return speed; }
  std::wstring GetCurrentVersionText() override { return currentVersion; }
  std::wstring GetLastVersionNum() override { return latestVersion; }
  std::wstring GetCurrentFileText() override { return currentFile; }

  std::uint32_t speed = 2000;
  // The current version and the current file start empty, which is the case where their texts must
  // not be written at all.
  std::wstring currentVersion, latestVersion = L"3.0.1", currentFile;
};

// What a single tick with a fresh state must leave behind for one status code.
struct Row {
  std::int32_t status;
  std::int32_t total, file;  // bars after the tick, -1 untouched
  // -1 untouched, 0 hidden/disabled, 1 shown/enabled
  std::int32_t startGameShown, startGameEnabled, indicatorShown, startUpdateShown, statusLineShown, stopEnabled;
  bool box;  // the status text (status 21: the locked file's name first)
  bool timerStopped;
  const wchar_t* gameStart;  // "" none, "N" with box, "Q" quiet
  bool idle;                 // the window idle afterwards, tree enabled
};

TEST(UpdateDisplay, OneRowPerStatusCode) {
  // The name is kept outside the display and the state, so it is set before the poll of status 21
  // and emptied again at the end for the tests that follow.
  SetLockedFileName(L"D:\\Game\\System\\Core.dll");
  // At status 5 and 19 both bars show the total figure: the file bar gets 42, not the 13 that its
  // own 13.7 would give. Status 1 and 6 move each bar by its own figure and leave the listed
  // controls alone. Status 12 only disables the stop button. Codes such as 25 and -1 change
  // nothing.
  const Row rows[] = {
      // st  tot  file  game en  ind  upd  line stop  box    timer  start  idle
      {0, 100, 100, 1, -1, 0, 0, -1, 1, false, true, L"N", false},
      {1, 42, 13, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {2, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {3, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {4, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {5, 42, 42, 1, 1, 0, 0, -1, 1, false, true, L"Q", false},
      {6, 42, 13, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {7, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {8, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {9, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {10, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {11, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {12, -1, -1, -1, -1, -1, -1, -1, 0, false, false, L"", false},
      {13, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {14, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {15, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {16, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {17, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {18, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {19, 42, 42, 0, -1, 0, 1, -1, 1, true, true, L"", true},
      {20, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {21, 100, 100, 0, -1, 0, 1, 0, 1, true, true, L"", true},
      {22, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {23, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {24, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {25, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
      {-1, -1, -1, -1, -1, -1, -1, -1, -1, false, false, L"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    // Window, source and state are new for each row, so a value shown for one code can't be taken
    // for a repeat in the next.
    FakeDisplay display;
    FakeSource source;
    UpdateDisplayState state;
    PollUpdateStatus(row.status, source, display, state, 100000);
    EXPECT_EQ(row.total, display.total);
    EXPECT_EQ(row.file, display.file);
    EXPECT_EQ(row.startGameShown, display.Shown(IDC_MAIN_START_GAME));
    EXPECT_EQ(row.startGameEnabled, display.Enabled(IDC_MAIN_START_GAME));
    EXPECT_EQ(row.indicatorShown, display.Shown(IDC_MAIN_UPDATING_INDICATOR));
    EXPECT_EQ(row.startUpdateShown, display.Shown(IDC_MAIN_START_UPDATE));
    EXPECT_EQ(row.statusLineShown, display.Shown(IDC_MAIN_STATUS_LINE));
    EXPECT_EQ(row.stopEnabled, display.Enabled(IDC_MAIN_STOP));
    std::vector<std::wstring> boxes;
    if (row.box) {
      // At status 21 the locked file's name stands directly before the text. One side has to be a
      // std::wstring, since two character pointers can't be added.
      boxes.push_back(row.status == 21 ? L"D:\\Game\\System\\Core.dll" + std::wstring(UpdateStatusText(21))
                                       : std::wstring(UpdateStatusText(row.status)));
    }
    EXPECT_EQ(boxes, display.boxes);
    EXPECT_EQ(row.timerStopped ? 1 : 0, display.timerKills);
    EXPECT_EQ(row.gameStart, display.gameStarts);
    // Each lock taken during the poll has been given back, also on the paths that open a box or
    // start the game.
    EXPECT_EQ(0, display.lockDepth);
    // The poll is stopped before a modal box or a game start, so no tick
    // repeats either while the first one runs.
    if (!display.boxes.empty()) {
      EXPECT_LT(display.Position(L"kill timer"), display.Position(L"box"));
    }
    EXPECT_EQ(row.idle ? 1 : 0, display.idles);
    // Idle only once the box is answered: the player reads it first.
    if (row.idle) {
      EXPECT_LT(display.Position(L"box"), display.Position(L"idle"));
    }
    if (!display.gameStarts.empty()) {
      EXPECT_LT(display.Position(L"kill timer"), display.Position(L"start game"));
    }
  }
  SetLockedFileName(L"");
}

TEST(UpdateDisplay, TextOfChecking) {
  FakeDisplay display;
  FakeSource source;
  UpdateDisplayState state;
  PollUpdateStatus(1, source, display, state, 1);
  EXPECT_EQ(L"文件检查中...", display.texts[IDC_MAIN_STATUS_LINE]);
  // The layout is passed together with the text, so the check covers both halves of the same call.
  EXPECT_EQ(DisplayLayout::Busy, display.layouts[IDC_MAIN_STATUS_LINE]);
}

TEST(UpdateDisplay, AnotherClientRunningShowsItsBoxUnderTheControllerMutex) {
  FakeDisplay display;
  FakeSource source;
  UpdateDisplayState state;
  PollUpdateStatus(19, source, display, state, 1);
  // Depth 1 means that the lock was held once while the box was open. The table above checks that
  // it is released afterwards.
  EXPECT_EQ(1, display.boxLockDepth);
}

TEST(UpdateDisplay, SpeedTextAtMostEvery1500MsAndNeverNegative) {
  FakeDisplay display;
  FakeSource source;
  UpdateDisplayState state;
  // Counts the writes to the status line over 31 ticks, 100 ms apart. The upper limit checks the
  // pause between them, and the lower one catches a display that never writes the speed at all.
  std::int32_t speedTexts = 0;
  const std::uint32_t start = 0xFFFFF000u;  // the tick count wraps during the run
  for (std::uint32_t t = 0; t <= 3000; t += 100) {
    // The list is emptied before each tick; otherwise a text written once would be counted again
    // on all later ticks.
    display.events.clear();
    PollUpdateStatus(6, source, display, state, start + t);
    for (const std::wstring& event : display.events) {
      if (event == L"text " + std::to_wstring(IDC_MAIN_STATUS_LINE)) ++speedTexts;
    }
  }
  EXPECT_LE(speedTexts, 2);
  EXPECT_GE(speedTexts, 1);
  EXPECT_EQ(L"下载速度：2000KB/s", SpeedText(2000));
  // As a signed number this speed would be negative; it is shown as 0.
  EXPECT_EQ(L"下载速度：0KB/s", SpeedText(0x80000000u));
}

TEST(UpdateDisplay, VersionTextsOnlyWhenTheyChange) {
  FakeDisplay display;
  FakeSource source;
  UpdateDisplayState state;
  PollUpdateStatus(6, source, display, state, 10000);
  EXPECT_EQ(L"最新版本：3.0.1", display.texts[IDC_MAIN_LATEST_VERSION]);
  // Texts nothing fills stay as they were: never written.
  EXPECT_EQ(0u, display.texts.count(IDC_MAIN_CURRENT_VERSION));
  EXPECT_EQ(0u, display.texts.count(IDC_MAIN_CURRENT_FILE));
  // Only the record of the window is cleared. The state still knows the version it showed, so an
  // unchanged version must leave the map empty.
  display.texts.clear();
  PollUpdateStatus(6, source, display, state, 10100);
  EXPECT_EQ(0u, display.texts.count(IDC_MAIN_LATEST_VERSION));
  source.latestVersion = L"3.0.2";
  source.currentFile = L"a.pak";
  // This tick comes 200 ms after the first, so a changed version or file name doesn't wait for the
  // 1500 ms pause of the speed text.
  PollUpdateStatus(6, source, display, state, 10200);
  EXPECT_EQ(L"最新版本：3.0.2", display.texts[IDC_MAIN_LATEST_VERSION]);
  EXPECT_EQ(L"正在更新：a.pak", display.texts[IDC_MAIN_CURRENT_FILE]);
}

TEST(ProgressDisplayGate, SkipsRepeatsAndFileValuesOutOfRange) {
  ProgressDisplayGate gate;
  // Values outside 0 to 100 are refused before anything was accepted. The 0 that follows must
  // still pass, so a new gate doesn't count 0 as already shown.
  EXPECT_FALSE(gate.AcceptFile(101));
  EXPECT_FALSE(gate.AcceptFile(-1));
  EXPECT_TRUE(gate.AcceptFile(0));
  EXPECT_FALSE(gate.AcceptFile(0));
  EXPECT_TRUE(gate.AcceptFile(100));
  // The total has a memory of its own: 100 passes here although the file bar has just taken 100.
  EXPECT_TRUE(gate.AcceptTotal(100));
  EXPECT_FALSE(gate.AcceptTotal(100));
  EXPECT_TRUE(gate.AcceptTotal(0));
}

}  // namespace
