// The game start against the stand-in game, which records its raw command
// line and the system's split of it.
#include "game_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "game_command_line.h"
#include "test_server_bases.h"
#include "temp_dir.h"
#include "update_control.h"
#include "zone_record.h"

namespace {


// Upper limit for each wait on the game, so that a game that hangs fails the test instead of
// blocking the run.
constexpr DWORD kGameWaitMs = 60000;

std::wstring TestProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::wstring FromUtf8(const std::string& bytes) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is handled first. The
  // calls below pass an explicit length, so no terminator is counted or written.
  if (bytes.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], size);
  return text;
}

// What the stand-in game recorded.
struct GameRecord {
  bool present = false;
  std::wstring raw;
  std::vector<std::wstring> argv;
};

GameRecord ReadGameRecord(const std::wstring& systemFolder) {
  GameRecord record;
  const std::wstring path = systemFolder + L"Pelmora.command_line.txt";
  record.present = FileExists(path);
  const std::wstring text = FromUtf8(ReadFileBytes(path));
  std::size_t from = 0;
  // An entry counts only once its line feed is there, so an unfinished last line is left out. The
  // argv entries keep their order in the file, and the tests rely on argv[0] coming first.
  for (std::size_t end; (end = text.find(L'\n', from)) != std::wstring::npos; from = end + 1) {
    const std::wstring entry = text.substr(from, end - from);
    if (entry.compare(0, 4, L"raw ") == 0) record.raw = entry.substr(4);
    if (entry.compare(0, 5, L"argv ") == 0) record.argv.push_back(entry.substr(5));
  }
  return record;
}

// An installation folder with the stand-in game in System\.
class Installation {
 public:
  explicit Installation(const std::wstring& subFolder) {
    root_ = temp_.path() + subFolder;
    if (!subFolder.empty()) CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW((root_ + L"System").c_str(), nullptr);
  }
  bool CopyGame() const {
    return CopyFileW((TestProgramFolder() + L"System\\Pelmora.exe").c_str(), (root_ + kGameRelativePath).c_str(),
                     FALSE) != 0;
  }
  const std::wstring& root() const { return root_; }
  std::wstring systemFolder() const { return root_ + L"System\\"; }

 private:
  TempDir temp_{L"game start"};
  std::wstring root_;
};

// Starts the real process and waits for the game to end, so its record is
// complete when the start returns.
DWORD g_startCalls = 0;
// Stands in for the start function in the settings. The counter goes up before the start is tried,
// so 0 means that StartGameForServer gave up earlier. The caller's handle stays unset, because the
// process is already waited for and its handle closed here.
DWORD StartAndWait(const std::wstring& gamePath, const std::wstring& commandLine, HANDLE*) {
  ++g_startCalls;
  HANDLE process = nullptr;
  const DWORD error = StartGameProcess(gamePath, commandLine, &process);
  if (error == 0) {
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, kGameWaitMs));
    CloseHandle(process);
  }
  return error;
}

// Builds a record that passes the server check; tests vary the name and the ids, or spoil
// listNumber afterwards.
ZoneRecord Server(const std::wstring& name, std::vector<std::uint16_t> ids) {
  ZoneRecord record;
  record.zoneId = 1;
  record.serverId = 2;
  record.listNumber = 3;
  record.pingSlot = 3;
  record.name = name;
  record.address = L"10.0.0.1";
  record.port = L"7000";
  record.updateServerIds = std::move(ids);
  return record;
}

class GameStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter is a global, because the start function is a plain function without access to
    // the fixture, so it has to be cleared for each test.
    g_startCalls = 0;
    control_.SetLastResVersionNum(L"V");
  }

  // The settings point to control_ and passThrough_ and hold no copies. A test may therefore
  // change either one after this call, and the text that StartGameForServer cleans is written back
  // to passThrough_.
  GameStartSettings Settings(const Installation& installation) {
    GameStartSettings settings;
    settings.installRoot = installation.root();
    settings.controller = &control_;
    settings.passThroughArgs = &passThrough_;
    settings.startProcess = StartAndWait;
    return settings;
  }

  TestServerBases bases_;
  UpdateControl control_;
  std::wstring passThrough_;
};

// One row: what goes in, and the raw line (after the game's path) and the
// arguments (after argv[0]) the game must see.
struct Row {
  const char* what;
  const wchar_t* subFolder;
  ZoneRecord server;
  const wchar_t* proxy;
  std::int32_t proxyPort;
  const wchar_t* passThrough;
  const wchar_t* rawAfterPath;
  std::vector<std::wstring> argsAfterPath;
  // What is left in the caller's pass-through string after the start, which shows that the removed
  // switch is gone from there too and not just from the line.
  const wchar_t* passThroughAfter;
};

TEST_F(GameStartTest, CommandLineTableAgainstTheStandInGame) {
  // In the row with ids 4, 2 and 9, only 2 has a base, so its address is numbered 0. Doubled
  // blanks show up in the raw text but add no empty arguments to the split, which is why both
  // forms are listed.
  const Row rows[] = {
      {"golden", L"", Server(L"N", {1, 2}), L"", -1, L"",
       L" -updated -zone=N -host=10.0.0.1:7000 -proxy=:-1 -resurl0=http://res1/r/V\\ -resurl1=http://res2/r/V\\  ",
       {L"-updated", L"-zone=N", L"-host=10.0.0.1:7000", L"-proxy=:-1", L"-resurl0=http://res1/r/V\\",
        L"-resurl1=http://res2/r/V\\"},
       L""},
      {"no server ids", L"", Server(L"N", {}), L"", -1, L"", L" -updated -zone=N -host=10.0.0.1:7000 -proxy=:-1  ",
       {L"-updated", L"-zone=N", L"-host=10.0.0.1:7000", L"-proxy=:-1"}, L""},
      {"pass-through", L"", Server(L"N", {}), L"", -1, L"-backdownload-x",
       L" -updated -zone=N -host=10.0.0.1:7000 -proxy=:-1  -x",
       {L"-updated", L"-zone=N", L"-host=10.0.0.1:7000", L"-proxy=:-1", L"-x"}, L"-x"},
      {"switch closing up when one is removed", L"", Server(L"N", {}), L"", -1, L"-back-backdownloaddownload -x",
       L" -updated -zone=N -host=10.0.0.1:7000 -proxy=:-1   -x",
       {L"-updated", L"-zone=N", L"-host=10.0.0.1:7000", L"-proxy=:-1", L"-x"}, L" -x"},
      {"proxy set", L"", Server(L"N", {3}), L"192.168.1.9", 8080, L"",
       L" -updated -zone=N -host=10.0.0.1:7000 -proxy=192.168.1.9:8080 -resurl0=http://res3/r/V\\  ",
       {L"-updated", L"-zone=N", L"-host=10.0.0.1:7000", L"-proxy=192.168.1.9:8080", L"-resurl0=http://res3/r/V\\"},
       L""},
      {"id 4 or more", L"", Server(L"N", {4, 2, 9}), L"", -1, L"",
       L" -updated -zone=N -host=10.0.0.1:7000 -proxy=:-1 -resurl0=http://res2/r/V\\  ",
       {L"-updated", L"-zone=N", L"-host=10.0.0.1:7000", L"-proxy=:-1", L"-resurl0=http://res2/r/V\\"}, L""},
      {"installation with blanks", L"Pelmora Game Dir", Server(L"N", {1}), L"", -1, L"",
       L" -updated -zone=N -host=10.0.0.1:7000 -proxy=:-1 -resurl0=http://res1/r/V\\  ",
       {L"-updated", L"-zone=N", L"-host=10.0.0.1:7000", L"-proxy=:-1", L"-resurl0=http://res1/r/V\\"}, L""},
      {"name with a blank", L"", Server(L"\x4E00\x533A One", {1}), L"", -1, L"",
       L" -updated -zone=\"\x4E00\x533A One\" -host=10.0.0.1:7000 -proxy=:-1 -resurl0=http://res1/r/V\\  ",
       {L"-updated", L"-zone=\x4E00\x533A One", L"-host=10.0.0.1:7000", L"-proxy=:-1", L"-resurl0=http://res1/r/V\\"},
       L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh installation per row means that a record left by an earlier row cannot be mistaken
    // for this one's.
    Installation installation(row.subFolder);
    ASSERT_TRUE(installation.CopyGame());
    GameStartSettings settings = Settings(installation);
    settings.proxyAddress = row.proxy;
    settings.proxyPort = row.proxyPort;
    passThrough_ = row.passThrough;

    const GameStartOutcome outcome = StartGameForServer(&row.server, false, settings);
    EXPECT_EQ(GameStartResult::Started, outcome.result);
    EXPECT_EQ(L"", outcome.boxText);
    EXPECT_EQ(row.passThroughAfter, passThrough_);

    const std::wstring path = installation.root() + kGameRelativePath;
    // The temporary folder may itself contain a blank, so whether quotes are expected is decided
    // from the actual path and not from the row.
    const std::wstring pathOnLine = path.find(L' ') == std::wstring::npos ? path : L"\"" + path + L"\"";
    const GameRecord game = ReadGameRecord(installation.systemFolder());
    ASSERT_TRUE(game.present);
    EXPECT_EQ(pathOnLine + row.rawAfterPath, game.raw);
    EXPECT_EQ(outcome.commandLine, game.raw);
    // The split removes the quotes, so argv[0] is the bare path even where the raw line has it
    // quoted.
    std::vector<std::wstring> expected{path};
    expected.insert(expected.end(), row.argsAfterPath.begin(), row.argsAfterPath.end());
    EXPECT_EQ(expected, game.argv);
  }
}

TEST_F(GameStartTest, ValueThatWouldChangeTheGamesArgumentsIsRefusedWithTheFailureBox) {
  Installation installation(L"");
  ASSERT_TRUE(installation.CopyGame());
  // If it were passed on, the quote and blank in this name would add a second -zone argument. The
  // builder refuses it with ERROR_INVALID_PARAMETER, the 87 in the box, and no process start is
  // attempted.
  const ZoneRecord server = Server(L"N\" -zone=other", {1});
  const GameStartOutcome outcome = StartGameForServer(&server, false, Settings(installation));
  EXPECT_EQ(GameStartResult::Failed, outcome.result);
  EXPECT_EQ(L"启动游戏失败！\r\nError=87", outcome.boxText);
  EXPECT_EQ(0u, g_startCalls);
  EXPECT_FALSE(ReadGameRecord(installation.systemFolder()).present);
}

TEST_F(GameStartTest, QuotedVersionKeepsItsTrailingBackslashAndTheNextArgument) {
  Installation installation(L"");
  ASSERT_TRUE(installation.CopyGame());
  control_.SetLastResVersionNum(L"1 2");
  passThrough_ = L"-x";
  const ZoneRecord server = Server(L"N", {1});
  ASSERT_EQ(GameStartResult::Started, StartGameForServer(&server, false, Settings(installation)).result);
  const GameRecord game = ReadGameRecord(installation.systemFolder());
  // The seven are the path, -updated, -zone, -host, -proxy, -resurl0 and -x, which puts the
  // address at 5 and -x at 6. If the backslash before the closing quote were not doubled, it would
  // escape the quote and -x would be drawn into the address.
  ASSERT_EQ(7u, game.argv.size());
  EXPECT_EQ(L"-resurl0=http://res1/r/1 2\\", game.argv[5]);
  EXPECT_EQ(L"-x", game.argv[6]);
}

TEST_F(GameStartTest, LongestLineStartsTheGame) {
  Installation installation(L"");
  ASSERT_TRUE(installation.CopyGame());
  const ZoneRecord server = Server(L"N", {});
  GameStartSettings settings = Settings(installation);
  // Measured with this installation's root, because the temporary path adds to the length of the
  // line. The y characters then fill it exactly to the limit.
  const std::size_t rest =
      BuildGameCommandLine(GameCommandLineInputsFor(server, installation.root(), L"", -1, L"V", L"")).line.size();
  passThrough_.assign(kMaxGameCommandLineLength - rest, L'y');
  ASSERT_EQ(GameStartResult::Started, StartGameForServer(&server, false, settings).result);
  EXPECT_EQ(kMaxGameCommandLineLength, ReadGameRecord(installation.systemFolder()).raw.size());

  // One character more is refused with ERROR_FILENAME_EXCED_RANGE, 206, before a start is tried,
  // so the counter stays at 1 from the first call.
  passThrough_ += L'y';
  const GameStartOutcome outcome = StartGameForServer(&server, false, settings);
  EXPECT_EQ(GameStartResult::Failed, outcome.result);
  EXPECT_EQ(L"启动游戏失败！\r\nError=206", outcome.boxText);
  EXPECT_EQ(1u, g_startCalls);
}

TEST_F(GameStartTest, MissingGameShowsTheFileBox) {
  Installation installation(L"");
  const ZoneRecord server = Server(L"N", {1});
  const GameStartOutcome outcome = StartGameForServer(&server, false, Settings(installation));
  EXPECT_EQ(GameStartResult::Failed, outcome.result);
  // Without the copied game the start may report either a missing file or a missing path, and both
  // lead to the same box text.
  EXPECT_TRUE(outcome.error == ERROR_FILE_NOT_FOUND || outcome.error == ERROR_PATH_NOT_FOUND) << outcome.error;
  EXPECT_EQ(L"启动游戏失败！无法找到游戏启动所需文件！", outcome.boxText);
}

TEST_F(GameStartTest, NoServerOrAnInvalidListNumberAsksForAServerUnlessQuiet) {
  Installation installation(L"");
  ZoneRecord server = Server(L"N", {1});
  // 0 and 10000 are both invalid list numbers and are handled like a missing server. The quiet
  // flag suppresses just the text; the result is still NoServer.
  for (const std::uint16_t number : {0, 10000}) {
    server.listNumber = number;
    EXPECT_EQ(L"请选择正确的服务器。", StartGameForServer(&server, false, Settings(installation)).boxText);
    const GameStartOutcome quiet = StartGameForServer(&server, true, Settings(installation));
    EXPECT_EQ(GameStartResult::NoServer, quiet.result);
    EXPECT_EQ(L"", quiet.boxText);
  }
  EXPECT_EQ(L"请选择正确的服务器。", StartGameForServer(nullptr, false, Settings(installation)).boxText);
  EXPECT_EQ(0u, g_startCalls);
}

TEST(GameStartFailureText, ByError) {
  // Codes 161, 4 and 5 are the Win32 errors for a bad path name, too many open files and access
  // denied. A code without a text of its own, such as 193, is shown as a number.
  EXPECT_EQ(L"启动游戏失败！无法找到游戏启动所需文件！", GameStartFailureText(161));
  EXPECT_EQ(L"启动游戏失败！无法运行游戏启动文件！", GameStartFailureText(4));
  EXPECT_EQ(L"启动游戏失败！无法运行游戏启动文件！", GameStartFailureText(5));
  EXPECT_EQ(L"启动游戏失败！\r\nError=193", GameStartFailureText(193));
}

TEST(StandInGame, StaysOpenOnRequestUntilItsWindowCloses) {
  Installation installation(L"");
  ASSERT_TRUE(installation.CopyGame());
  ASSERT_TRUE(WriteFileBytes(installation.systemFolder() + L"Pelmora.stay", ""));
  HANDLE process = nullptr;
  const std::wstring path = installation.root() + kGameRelativePath;
  ASSERT_EQ(0u, StartGameProcess(path, path + L" -updated", &process));
  // Idle for input means its window is up, after the record was written.
  ASSERT_EQ(0u, WaitForInputIdle(process, kGameWaitMs));
  // A wait of 0 ms merely asks for the state: a timeout means that the process is still running.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(process, 0));
  EXPECT_EQ(path + L" -updated", ReadGameRecord(installation.systemFolder()).raw);
  // Carries the wanted process id into the window callback and the window found back out. A lambda
  // passed to EnumWindows cannot capture, so the address travels in the LPARAM.
  struct Search {
    DWORD processId;
    HWND window;
  } search{GetProcessId(process), nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Returning TRUE goes on to the next window, so other processes and hidden windows are
        // passed over. FALSE ends the search at the first match and also makes EnumWindows itself
        // return FALSE, so the test checks the window and not that result.
        if (owner != s->processId || !IsWindowVisible(window)) return TRUE;
        s->window = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  ASSERT_NE(nullptr, search.window);
  // Posting returns at once without waiting for the window to handle the message; the wait below
  // then confirms that closing it ended the process.
  PostMessageW(search.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(process, kGameWaitMs));
  CloseHandle(process);
}

}  // namespace
