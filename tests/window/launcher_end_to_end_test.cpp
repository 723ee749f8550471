// Brevanix.exe as the player's launcher copy runs it: "-u update" from the
// "temp" folder of a fresh installation, against the update-engine tests'
// servers on loopback (the test build's update hosts). The window refreshes
// the zone list, selects the server used last, updates, and at status 0
// starts the game (the stand-in System\Pelmora.exe, which records its
// command line) and closes. Updates that fail, and a game that does not
// start, are played with real clicks: the failure box is answered, and the
// window must be idle again, so that the player can choose a server and try
// once more. The update run's continue-anyway question and a failed
// zone-list refresh are answered by keys after clicks on the launcher and
// elsewhere. The test only watches from outside: the window on the screen,
// the log, the installed files and the game's record.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "environment_value.h"
#include "file_bytes.h"
#include "host_path.h"
#include "host_program.h"
#include "log_lines.h"
#include "message_pump.h"
#include "player_input.h"
#include "process_windows.h"
#include "real_launcher.h"
#include "resource_ids.h"
#include "screen_capture.h"
#include "update_status.h"
#include "window_test_support.h"
#include "x_screenshot.h"

namespace {

constexpr DWORD kUpdateWaitMs = 240000;

TEST(LauncherEndToEnd, UpdatesFromItsWindowAndStartsTheGame) {
  // The installation holds temp\Brevanix.exe with its resource library, the
  // stand-in game and local.ini naming server "Aster" as the last used.
  const std::wstring install = Environment(L"LAUNCHER_E2E_INSTALL");
  const std::wstring release = Environment(L"LAUNCHER_E2E_RELEASE");
  ASSERT_FALSE(install.empty() || release.empty()) << "run through run_launcher_end_to_end.sh";
  const std::wstring temp = install + L"temp\\";

  const std::wstring program = temp + L"Brevanix.exe";
  std::wstring commandLine = L"\"" + program + L"\" -u update";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             temp.c_str(), &startup, &process));
  CloseHandle(process.hThread);

  // The window comes up; while it is on the screen, it is photographed.
  HWND frame = nullptr;
  const DWORD begin = GetTickCount();
  while (frame == nullptr && GetTickCount() - begin < kUpdateWaitMs &&
         WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    frame = FindProcessWindow(process.dwProcessId, L"Varnholt");
  }
  if (frame != nullptr) {
    RECT rect = {};
    GetWindowRect(frame, &rect);
    const Picture shot = CaptureXScreen(rect);
    if (IsWindowVisible(frame)) SaveScreenshotPng(shot, L"launcher_end_to_end.png");
  }
  EXPECT_NE(frame, nullptr) << "the launcher's window never showed";

  // The launcher ends by itself once it has started the game.
  ASSERT_EQ(WaitForSingleObject(process.hProcess, kUpdateWaitMs), WAIT_OBJECT_0) << "the launcher did not end";
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);

  // The launcher does not wait for the game, which writes its record whole.
  const std::wstring record = install + L"System\\Pelmora.command_line.txt";
  for (DWORD waited = 0; !FileExists(record) && waited < kUpdateWaitMs; waited += 50) Sleep(50);
  const std::string game = ReadFileBytes(record);
  EXPECT_NE(game.find("-updated -zone=Aster -host=127.0.0.1:7101"), std::string::npos) << game;
  // Chinese names among them: the lists are in code page 936, and the GBK
  // form of 誠 and 淺 ends in the byte of "\".
  for (const wchar_t* file : {L"data/a.dat", L"data/sub/b.dat", L"data/sub/deep/c.bin", L"system/ro.ini",
                              L"res/r1.pak", L"res/r2.pak", L"res/r3.pak", L"ui/誠意.png", L"data/淺色/背景 图.map",
                              L"数据/新 文件.dat", L"res/謀略 包.pak", L"res/资源.pak"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(file)));
    const std::string published = ReadFileBytes(release + file);
    EXPECT_FALSE(published.empty()) << "the release lacks the file";
    EXPECT_EQ(ReadFileBytes(install + file), published);
  }
  // The zone list came from the zone-list server.
  EXPECT_TRUE(FileExists(install + L"zone_info.xml"));
  // The copy's start-up, then its window's closing after the game start.
  const std::vector<std::wstring> log = LogLines(install + L"log\\AutoUpdate.log.1");
  const std::vector<std::wstring> start = {L"INFO:PARAM OUT:-u", L"INFO:nupdate: 3", L"INFO:filename: " + program,
                                           L"INFO:create mutex sucess", L"INFO:argc:3"};
  ASSERT_GE(log.size(), start.size());
  EXPECT_EQ(std::vector<std::wstring>(log.begin(), log.begin() + start.size()), start);
  bool closed = false;
  for (const std::wstring& line : log) closed = closed || line == L"INFO:CAutoUpdateDlg::OnNotifyClose called!";
  EXPECT_TRUE(closed);
}

// ---------------------------------------------------------------------------
// Failed updates and a failed game start, played with real clicks.

constexpr std::chrono::milliseconds kReactionWait{60000};
constexpr std::chrono::milliseconds kUpdateWait{kUpdateWaitMs};

std::wstring Work() { return Environment(L"LAUNCHER_E2E_WORK"); }

std::wstring Widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Points the four servers' document roots at the release `scenario` and
// waits until each serves it.
bool ServeRelease(const std::string& scenario) {
  const std::wstring work = Work();
  // The host name of the links' folder, not of a link: Wine may name a
  // link by what it points to.
  const std::string links = HostPath(work + L"serve");
  for (const wchar_t* host : {L"A", L"B", L"C", L"D"}) {
    const std::string target = HostPath(work + L"tree\\www\\" + host + L"\\" + Widened(scenario));
    if (target.empty() || links.empty()) return false;
    const std::wstring link = Widened(links) + L"/" + host;
    const bool served = RunOnHost(L"Z:\\bin\\ln -sfn \"" + Widened(target) + L"\" \"" + link + L"\"", [&] {
      return ReadFileBytes(work + L"serve\\" + host + L"\\served_release") == scenario;
    });
    if (!served) return false;
  }
  return true;
}

// One start of temp\Brevanix.exe of an installation, as the player's copy
// runs it ("-u update": the update starts at once).
class LauncherPlay : public RealLauncher {
 public:
  explicit LauncherPlay(const std::wstring& install) : RealLauncher(install) {}

  // Starts it and waits for its main window.
  bool Start() { return Launch() && WaitForMainWindow(kUpdateWait); }
  bool Launch() { return RealLauncher::Launch(L"-u update"); }

  // The launcher's message box ("消息") answered with a click on its OK:
  // its text, or none when no box came before the launcher ended or `wait`
  // ran out, or its OK did not close it.
  std::optional<std::wstring> AnswerBox(std::chrono::milliseconds wait = kUpdateWait) {
    const HWND box = WaitForBox(wait);
    if (box == nullptr) return std::nullopt;
    const std::wstring text = WindowText(GetDlgItem(box, IDC_MESSAGE_BOX_TEXT));
    HWND ok = GetDlgItem(box, IDC_MESSAGE_BOX_OK);
    if (ok == nullptr || !Click(ok) || !WaitUntil([&] { return !IsWindow(box); }, kReactionWait)) return std::nullopt;
    return text;
  }

  // The launcher's message box ("消息") once it is up; none when the
  // launcher ended or `wait` ran out first.
  HWND WaitForBox(std::chrono::milliseconds wait = kUpdateWait) {
    HWND box = nullptr;
    WaitUntil(
        [&] {
          box = FindProcessWindow(processId(), L"\u6D88\u606F");
          return box != nullptr || Ended();
        },
        wait);
    return box;
  }

  // The main window idle, as the player sees it: the start-update button
  // in the main button's place, no start-game button, no updating indicator,
  // no status line, and the server tree open to a click.
  bool WaitUntilIdle() {
    return WaitUntil(
        [&] {
          return IsWindowVisible(Control(IDC_MAIN_START_UPDATE)) && !IsWindowVisible(Control(IDC_MAIN_START_GAME)) &&
                 !IsWindowVisible(Control(IDC_MAIN_UPDATING_INDICATOR)) &&
                 !IsWindowVisible(Control(IDC_MAIN_STATUS_LINE)) && IsWindowEnabled(Tree());
        },
        kReactionWait);
  }
  void ExpectIdle() {
    EXPECT_TRUE(WaitUntilIdle()) << "the window did not turn idle";
    EXPECT_TRUE(IsWindowVisible(Control(IDC_MAIN_START_UPDATE))) << "no start-update button";
    EXPECT_FALSE(IsWindowVisible(Control(IDC_MAIN_START_GAME))) << "the start-game button is offered";
    EXPECT_FALSE(IsWindowVisible(Control(IDC_MAIN_UPDATING_INDICATOR)));
    EXPECT_FALSE(IsWindowVisible(Control(IDC_MAIN_STATUS_LINE)))
        << "the status line stays, reading " << testing::PrintToString(WindowText(Control(IDC_MAIN_STATUS_LINE)));
    EXPECT_TRUE(IsWindowEnabled(Tree())) << "the server tree stays disabled";
  }

  bool Click(HWND button) { return RealLauncher::Click(button, kReactionWait); }
  bool PressStartUpdate() {
    return Click(Control(IDC_MAIN_START_UPDATE)) &&
           WaitUntil([&] { return !IsWindowVisible(Control(IDC_MAIN_START_UPDATE)) || Ended(); }, kReactionWait);
  }

  // Row `row` (from 1) of the server tree clicked; true once it is selected.
  bool ClickServerRow(int row) {
    HWND tree = Tree();
    HTREEITEM item = nullptr;
    POINT point = {};
    if (!ServerRowPoint(tree, row, &item, &point)) return false;
    MoveMouseTo(point);
    // The tree's thread catches up with the pointer's moves first (see
    // ClickButton).
    SendTimeout(tree, WM_NULL);
    MoveMouseTo(point);
    PressLeft();
    ReleaseLeft();
    return WaitUntil(
        [&] { return SendTimeout(tree, TVM_GETNEXTITEM, TVGN_CARET) == reinterpret_cast<LRESULT>(item); },
        kReactionWait);
  }

  // A visible top-level window of the launcher other than these, or none.
  HWND OtherWindow(const std::vector<HWND>& known) const {
    return FindProcessWindowWhere(processId(), [&](HWND window) {
      return std::find(known.begin(), known.end(), window) == known.end();
    });
  }

  HWND Tree() const { return FindServerTree(mainWindow()); }
};

// The files of the happy-like releases, which the installation must hold as
// published.
void ExpectInstalled(const std::wstring& install, const std::string& scenario) {
  const std::wstring release = Work() + L"tree\\release\\" + Widened(scenario) + L"\\";
  for (const wchar_t* file : {L"data/a.dat", L"data/sub/b.dat", L"data/sub/deep/c.bin", L"system/ro.ini",
                              L"res/r1.pak", L"res/r2.pak", L"res/r3.pak"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(file)));
    const std::string published = ReadFileBytes(release + file);
    EXPECT_FALSE(published.empty()) << "the release lacks the file";
    EXPECT_EQ(ReadFileBytes(install + file), published);
  }
}

std::string GameRecord(const std::wstring& install) {
  const std::wstring record = install + L"System\\Pelmora.command_line.txt";
  WaitUntil([&] { return FileExists(record); }, kReactionWait);
  return ReadFileBytes(record);
}

// The servers are sound again, serving the "chinese" release: the next
// press on start-update in `play` updates `install` and starts the game.
void ExpectTheNextPressUpdates(LauncherPlay& play, const std::wstring& install) {
  ASSERT_TRUE(ServeRelease("chinese"));
  ASSERT_TRUE(play.PressStartUpdate());
  DWORD code = 1;
  ASSERT_TRUE(play.EndsWithin(kUpdateWait, &code)) << "the launcher did not end";
  EXPECT_EQ(code, 0u);
  EXPECT_NE(GameRecord(install).find("-updated -zone=Aster -host=127.0.0.1:7101"), std::string::npos);
  ExpectInstalled(install, "chinese");
}

// The launcher's low-speed limit shortened for one play (the test build reads
// it from the environment), so that a trickle is given up in seconds.
class ShortLowSpeedLimit {
 public:
  ShortLowSpeedLimit() { SetEnvironmentVariableW(L"BREVANIX_LOW_SPEED_TIME_MS", L"3000"); }
  ~ShortLowSpeedLimit() { SetEnvironmentVariableW(L"BREVANIX_LOW_SPEED_TIME_MS", nullptr); }
};

TEST(LauncherEndToEnd, AFailedDownloadOffersTheUpdateAgainNeverTheGame) {
  ASSERT_FALSE(Work().empty()) << "run through run_launcher_end_to_end.sh";
  ASSERT_TRUE(ServeRelease("trickle"));
  const std::wstring install = Work() + L"install-trickle\\";
  ShortLowSpeedLimit limit;
  LauncherPlay play(install);
  ASSERT_TRUE(play.Start()) << "the launcher's window never showed";

  // The game packages come at 32 bytes a second: the download times out.
  ASSERT_EQ(play.AnswerBox(), std::wstring(UpdateStatusText(18)));
  play.ExpectIdle();
  {
    RECT rect = {};
    GetWindowRect(play.frame(), &rect);
    const Picture shot = CaptureXScreen(rect);
    if (IsWindowVisible(play.frame())) SaveScreenshotPng(shot, L"launcher_after_timed_out_update.png");
  }
  EXPECT_FALSE(FileExists(install + L"System\\Pelmora.command_line.txt")) << "the game was started";
  EXPECT_FALSE(play.Ended());

  ExpectTheNextPressUpdates(play, install);
}

TEST(LauncherEndToEnd, AfterAFailedUpdateAnotherServerCanBeChosenAndUpdatesTheInstallation) {
  ASSERT_FALSE(Work().empty()) << "run through run_launcher_end_to_end.sh";
  // Server "Aster" takes its packages from id 1, whose server holds a
  // package of other bytes than listed; "Birch" (id 2 only) the right ones.
  ASSERT_TRUE(ServeRelease("tampered"));
  const std::wstring install = Work() + L"install-tampered\\";
  LauncherPlay play(install);
  ASSERT_TRUE(play.Start()) << "the launcher's window never showed";

  ASSERT_EQ(play.AnswerBox(), std::wstring(UpdateStatusText(15)));
  play.ExpectIdle();

  // The player picks the second row, "Birch", and presses again.
  ASSERT_TRUE(play.ClickServerRow(2)) << "a click on the row did not select it";
  EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(install + L"local.ini").find("LastServerId=21") != std::string::npos; }))
      << ReadFileBytes(install + L"local.ini");
  ASSERT_TRUE(play.PressStartUpdate());
  DWORD code = 1;
  ASSERT_TRUE(play.EndsWithin(kUpdateWait, &code)) << "the launcher did not end";
  EXPECT_EQ(code, 0u);
  const std::string game = GameRecord(install);
  EXPECT_NE(game.find("-updated -zone=Birch -host=127.0.0.1:7102"), std::string::npos) << game;
  // Birch's one update server: one resource address.
  EXPECT_NE(game.find("-resurl0="), std::string::npos) << game;
  EXPECT_EQ(game.find("-resurl1="), std::string::npos) << game;
  ExpectInstalled(install, "tampered");
  ServeRelease("chinese");
}

// The servers' access log lines for `address` from byte `from` of the log on:
// each line's body bytes sent.
std::vector<long long> BytesSentFor(const std::string& address, std::size_t from) {
  const std::string log = ReadFileBytes(Work() + L"access.log");
  std::vector<long long> sent;
  std::size_t at = std::min(from, log.size());
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    if (line.find(address + " ") != std::string::npos) {
      sent.push_back(std::atoll(line.c_str() + line.rfind(' ') + 1));
    }
    at = end + 1;
  }
  return sent;
}

TEST(LauncherEndToEnd, AnOversizedVersionFileGivesItsBoxAtOnceAndTheNextPressUpdates) {
  ASSERT_FALSE(Work().empty()) << "run through run_launcher_end_to_end.sh";
  // Both update servers of "Aster" answer current_version.xml with 300 MiB.
  ASSERT_TRUE(ServeRelease("oversize"));
  const std::wstring install = Work() + L"install-oversize\\";
  const std::size_t logMark = ReadFileBytes(Work() + L"access.log").size();
  LauncherPlay play(install);
  ASSERT_TRUE(play.Start()) << "the launcher's window never showed";
  const DWORD begin = GetTickCount();

  // No server's version file is taken, and the installation has no digest
  // list of its own: the version is not open. The box comes within seconds,
  // where reading the bodies took minutes.
  ASSERT_EQ(play.AnswerBox(), std::wstring(UpdateStatusText(3)));
  EXPECT_LT(GetTickCount() - begin, 60000u) << "the box came late";
  play.ExpectIdle();
  // One request to each server, which sent hardly more than its sockets'
  // buffers hold before the launcher let go: not the file.
  const std::string version = "/vokl_mini/exefile/current_version.xml";
  std::vector<long long> sent;
  EXPECT_TRUE(WaitUntil([&] { return (sent = BytesSentFor(version, logMark)).size() >= 2; }, kReactionWait));
  EXPECT_EQ(sent.size(), 2u);
  for (const long long bytes : sent) EXPECT_LT(bytes, 16ll * 1024 * 1024);

  ExpectTheNextPressUpdates(play, install);
}

// The requests for `address` in the creeping server's log, from byte `from`
// of the log on.
std::size_t CreepRequestsFor(const std::string& address, std::size_t from) {
  const std::string log = ReadFileBytes(Work() + L"creep.log");
  std::size_t requests = 0;
  for (std::size_t at = log.find("GET " + address + " ", std::min(from, log.size())); at != std::string::npos;
       at = log.find("GET " + address + " ", at + 1)) {
    ++requests;
  }
  return requests;
}

TEST(LauncherEndToEnd, AServerThatCreepsForwardGivesTheFailureBoxSoonAndTheNextPressUpdates) {
  ASSERT_FALSE(Work().empty()) << "run through run_launcher_end_to_end.sh";
  // The package of data/sub/deep/c.bin comes from a server that ignores
  // ranges and sends, with the package's full length, 100 bytes more of it
  // than the time before, then closes: every attempt gets further than the
  // one before, and none gets far.
  ASSERT_TRUE(ServeRelease("creep"));
  const std::string package = "/vokl_mini/exefile/v2/data/sub/deep/c.bin";
  const long long size = static_cast<long long>(
      ReadFileBytes(Work() + L"tree\\www\\A\\creep\\vokl_mini\\exefile\\v2\\data\\sub\\deep\\c.bin").size());
  ASSERT_GT(size, 500000);
  const std::wstring install = Work() + L"install-creep\\";
  const std::size_t accessMark = ReadFileBytes(Work() + L"access.log").size();
  const std::size_t creepMark = ReadFileBytes(Work() + L"creep.log").size();
  LauncherPlay play(install);
  ASSERT_TRUE(play.Start()) << "the launcher's window never showed";

  // The package's download ends on both update servers, and so does the
  // update, with its failure box; following the creep to the end took over
  // an hour.
  ASSERT_EQ(play.AnswerBox(kReactionWait), std::wstring(UpdateStatusText(9))) << "no failure box in time";
  play.ExpectIdle();
  EXPECT_FALSE(FileExists(install + L"System\\Pelmora.command_line.txt")) << "the game was started";
  EXPECT_FALSE(play.Ended());

  // Every request for the package reached the creeping server. Each of the
  // two servers got at most the probe, the first request and ten more after
  // broken reads (the launcher's receive retry limit), and the bytes sent
  // stay far within a few times the package's size.
  std::vector<long long> sent;
  EXPECT_TRUE(WaitUntil(
      [&] {
        sent = BytesSentFor(package, accessMark);
        return sent.size() == CreepRequestsFor(package, creepMark);
      },
      kReactionWait))
      << sent.size() << " requests logged by nginx, " << CreepRequestsFor(package, creepMark) << " by the creeping server";
  EXPECT_GE(sent.size(), 2u);
  EXPECT_LE(sent.size(), 2u * 12u);
  long long bytes = 0;
  for (const long long each : sent) bytes += each;
  EXPECT_LE(bytes, 2 * (4 * size + 64 * 1024)) << sent.size() << " requests";

  ExpectTheNextPressUpdates(play, install);
}

TEST(LauncherEndToEnd, AGameThatCannotStartLeavesTheWindowIdle) {
  ASSERT_FALSE(Work().empty()) << "run through run_launcher_end_to_end.sh";
  ASSERT_TRUE(ServeRelease("chinese"));
  // An installation without System\Pelmora.exe: the update succeeds, the
  // game start does not.
  const std::wstring install = Work() + L"install-nogame\\";
  LauncherPlay play(install);
  ASSERT_TRUE(play.Start()) << "the launcher's window never showed";

  ASSERT_EQ(play.AnswerBox(), std::wstring(L"启动游戏失败！无法找到游戏启动所需文件！"));
  play.ExpectIdle();
  ExpectInstalled(install, "chinese");

  // The launcher stayed open and closes by its close button.
  EXPECT_FALSE(play.Ended());
  ASSERT_TRUE(play.Click(play.Control(IDC_MAIN_CLOSE)));
  DWORD code = 1;
  EXPECT_TRUE(play.EndsWithin(kReactionWait, &code)) << "the close button did not end the launcher";
  EXPECT_EQ(code, 0u);
}

// ---------------------------------------------------------------------------
// The update run's question, asked while the launcher's window is up.

// A click at `screen` as a player gives it, whatever window lies there.
void ClickAt(POINT screen) {
  MoveMouseTo(screen);
  PressLeft();
  ReleaseLeft();
}

// No update server answers and the installed files match the installation's
// own digest list: the update run asks whether to start the game anyway
// (status 20's text). While the question is up the player clicks the main
// window, and in one play first the launcher's settings and minimise
// buttons; none of them may act, and the question keeps the keys: Esc
// declines it (the launcher ends, no game), so does Alt+F4, which closes the
// question and not the launcher behind it; Enter confirms it (the game
// starts).
TEST(LauncherEndToEnd, TheUpdateRunsQuestionKeepsTheKeysAndTheWindowTakesNoInputMeanwhile) {
  ASSERT_FALSE(Work().empty()) << "run through run_launcher_end_to_end.sh";
  ASSERT_TRUE(ServeRelease("noversion"));
  const std::wstring install = Work() + L"install-question\\";
  const std::wstring record = install + L"System\\Pelmora.command_line.txt";
  const struct {
    const char* answer;
    WORD modifier;  // 0: none
    WORD key;
    bool gameStarts;
    bool pressesButtons;
  } answers[] = {{"Esc declines", 0, VK_ESCAPE, false, false},
                 {"Alt+F4 closes the question, which declines", VK_MENU, VK_F4, false, false},
                 {"Enter confirms", 0, VK_RETURN, true, true}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.answer);
    DeleteFileW(record.c_str());
    LauncherPlay play(install);
    ASSERT_TRUE(play.Start()) << "the launcher's window never showed";
    const HWND box = play.WaitForBox();
    ASSERT_NE(box, nullptr) << "no question came";
    ASSERT_EQ(WindowText(GetDlgItem(box, IDC_MESSAGE_BOX_TEXT)), std::wstring(UpdateStatusText(20)));
    const HWND main = play.mainWindow();
    const HWND frame = play.frame();
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == box; }, kReactionWait))
        << "the question never came to the front";

    // The settings button and the minimise button: no dialog opens, the
    // window stays on the screen with its question.
    if (answer.pressesButtons) {
      ClickAt(CentreOf(play.Control(IDC_MAIN_SETTINGS)));
      ClickAt(CentreOf(play.Control(IDC_MAIN_MINIMISE)));
      Sleep(1500);
      EXPECT_EQ(play.OtherWindow({frame, main, box}), nullptr) << "a window opened over the question";
      EXPECT_FALSE(IsIconic(frame)) << "the launcher went off the screen and left its question";
      EXPECT_TRUE(IsWindowVisible(box));
      // Minimised by its taskbar button, the launcher takes its question
      // along, and brings it back when restored.
      PostMessageW(frame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      EXPECT_TRUE(WaitUntil([&] { return IsIconic(frame) && !IsWindowVisible(box); }, kReactionWait))
          << "the question stayed alone on the desktop";
      PostMessageW(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
      EXPECT_TRUE(WaitUntil([&] { return !IsIconic(frame) && IsWindowVisible(box); }, kReactionWait));
      ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == box; }, kReactionWait))
          << "the question is not in front after the restore";
    }

    // A click on the main window, away from the question, then the key.
    RECT place = {};
    GetWindowRect(main, &place);
    const POINT away = {place.left + 60, place.bottom - 40};
    RECT boxPlace = {};
    GetWindowRect(box, &boxPlace);
    ASSERT_FALSE(PtInRect(&boxPlace, away));
    ASSERT_EQ(GetAncestor(WindowFromPoint(away), GA_ROOT), main);
    ClickAt(away);
    Sleep(500);
    if (answer.modifier != 0) {
      PressKeyWith(answer.modifier, answer.key);
    } else {
      PressKey(answer.key);
    }
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kReactionWait))
        << "the key did not answer the question";
    DWORD code = 1;
    ASSERT_TRUE(play.EndsWithin(kUpdateWait, &code)) << "the launcher did not end";
    EXPECT_EQ(code, 0u);
    if (answer.gameStarts) {
      EXPECT_NE(GameRecord(install).find("-zone=Aster -host=127.0.0.1:7101"), std::string::npos);
    } else {
      EXPECT_FALSE(FileExists(record)) << "the game was started";
    }
  }
  ServeRelease("chinese");
}

// The zone-list refresh fails (no server has the digest file): its box comes
// while the launcher's window is still being set up, so no window of the
// launcher but the box is on the screen. A click on another program takes
// the keys, a click on the box gives them back, and Enter answers it: the
// launcher ends.
TEST(LauncherEndToEnd, AFailedZoneListRefreshShowsItsBoxWhichTakesTheKeysAndEndsTheLauncher) {
  ASSERT_FALSE(Work().empty()) << "run through run_launcher_end_to_end.sh";
  ASSERT_TRUE(ServeRelease("nozonelist"));
  LauncherPlay play(Work() + L"install-question\\");
  ASSERT_TRUE(play.Launch());
  const HWND box = play.WaitForBox();
  ASSERT_NE(box, nullptr) << "no box came";
  EXPECT_EQ(WindowText(GetDlgItem(box, IDC_MESSAGE_BOX_TEXT)), std::wstring(L"网络繁忙,请尝试重新启动游戏"));
  EXPECT_EQ(play.OtherWindow({box}), nullptr) << "another window of the launcher is on the screen";

  RECT place = {};
  GetWindowRect(box, &place);
  const HWND elsewhere = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, place.left,
                                         place.bottom + 40, 200, 60, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  ClickAt(CentreOf(elsewhere));
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == elsewhere; }));
  // The box's own picture, away from its button.
  ClickAt(POINT{place.left + 30, place.top + 40});
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == box; })) << "a click on the box did not bring it back";
  DestroyWindow(elsewhere);
  PressKey(VK_RETURN);
  DWORD code = 1;
  ASSERT_TRUE(play.EndsWithin(kReactionWait, &code)) << "Enter did not answer the box";
  EXPECT_EQ(code, 0u);
  ServeRelease("chinese");
}

}  // namespace
