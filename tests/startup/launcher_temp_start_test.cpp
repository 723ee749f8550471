// The real Brevanix.exe started from a folder named "temp", as a player
// starts it (a taskbar pin of the running launcher, a double-click there),
// played with real input. The servers and installations are those of the
// launcher's end-to-end test (run_launcher_end_to_end.sh): the "chinese"
// release on the test build's update hosts; installations with
// temp\Brevanix.exe, the stand-in game and local.ini naming server "Aster".
//   - The installation's copy in "temp": the launcher updates the
//     installation, starts its game and closes; "temp" holds the launcher's
//     copy alone.
//   - The same where the installation's own launcher is missing, empty or
//     cut, or its library is missing: the copy puts back what is missing,
//     and the installation is updated, not "temp".
//   - Links in "temp": the copy replaces them; what they point at stays.
//   - The copy in a folder spelled "Temp" is the installation's copy.
//   - A game installed in a folder named "temp" below another launcher:
//     neither launcher deletes or changes a file of it.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "environment_value.h"
#include "file_bytes.h"
#include "player_input.h"
#include "process_windows.h"
#include "screen_capture.h"
#include "x_screenshot.h"

namespace {

constexpr DWORD kWindowWaitMs = 120000;
constexpr DWORD kUpdateWaitMs = 240000;
constexpr int kStartUpdateButton = 1012;  // the main window's start-update button
const wchar_t kFrameTitle[] = L"Varnholt";
const wchar_t kMessageBoxTitle[] = L"\u6D88\u606F";  // "消息", the launcher's message box
const wchar_t kStartBoxTitle[] = L"Brevanix";          // the system box of a start that cannot go on

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& start) {
  return text.size() >= start.size() &&
         CompareStringOrdinal(text.c_str(), static_cast<int>(start.size()), start.c_str(),
                              static_cast<int>(start.size()), TRUE) == CSTR_EQUAL;
}

// The program file of a running process, or an empty text.
std::wstring ProgramOf(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return std::wstring();
  wchar_t image[MAX_PATH * 2] = {};
  DWORD length = MAX_PATH * 2;
  const bool read = QueryFullProcessImageNameW(process, 0, image, &length) != 0;
  CloseHandle(process);
  return read ? std::wstring(image, length) : std::wstring();
}

// Ids of the running processes whose program lies below the folder.
std::vector<DWORD> ProcessesBelow(const std::wstring& folder) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (StartsWithIgnoringCase(ProgramOf(entry.th32ProcessID), folder)) found.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return found;
}

// Ends what this test started and left running, by id.
void EndProcessesBelow(const std::wstring& folder) {
  for (DWORD id : ProcessesBelow(folder)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) continue;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
  }
}

template <class Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs) {
  const DWORD begin = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - begin > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

HWND LauncherBox() { return FindProgramWindow(L"Brevanix.exe", kMessageBoxTitle); }

// The texts of a box's controls, joined.
std::wstring BoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM out) -> BOOL {
        *reinterpret_cast<std::wstring*>(out) += WindowText(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

// Starts the program as the player does: in its own folder, with no switch.
void StartAsPlayer(const std::wstring& program) {
  const std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.c_str(), &startup, &process));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Plays a start of `program` to its end: the window comes up idle, from the
// program `windowProgram`; the player presses the start button; the launcher
// updates the installation `install`, starts its game and closes by itself,
// with no message box.
void PlayUpdateAndGameStart(const std::wstring& program, const std::wstring& windowProgram,
                            const std::wstring& install, const wchar_t* screenshot) {
  ASSERT_NO_FATAL_FAILURE(StartAsPlayer(program));

  // The window comes up idle, with the zone list loaded.
  HWND frame = nullptr;
  HWND main = nullptr;
  HWND button = nullptr;
  const bool shown = WaitUntil(
      [&] {
        if (LauncherBox() != nullptr || FindProgramWindow(L"Brevanix.exe", kStartBoxTitle) != nullptr) return true;
        frame = FindProgramWindow(L"Brevanix.exe", kFrameTitle);
        main = frame != nullptr ? FindOwnedWindow(frame) : nullptr;
        button = main != nullptr ? GetDlgItem(main, kStartUpdateButton) : nullptr;
        return button != nullptr && IsWindowVisible(button);
      },
      kWindowWaitMs);
  HWND box = LauncherBox() != nullptr ? LauncherBox() : FindProgramWindow(L"Brevanix.exe", kStartBoxTitle);
  const std::wstring earlyBox = box != nullptr ? BoxText(box) : std::wstring();
  if (!shown || box != nullptr) EndProcessesBelow(install);
  ASSERT_TRUE(shown) << "the launcher's window never showed";
  ASSERT_EQ(nullptr, box) << "the launcher showed a message instead of its window: "
                          << testing::PrintToString(earlyBox);
  DWORD windowProcess = 0;
  GetWindowThreadProcessId(frame, &windowProcess);
  // Compared as the file system compares names: the copy in a folder spelled
  // "Temp" is started as "temp".
  const std::wstring shownProgram = ProgramOf(windowProcess);
  EXPECT_TRUE(shownProgram.size() == windowProgram.size() && StartsWithIgnoringCase(shownProgram, windowProgram))
      << Narrow(shownProgram);
  RECT frameRect = {};
  GetWindowRect(frame, &frameRect);
  const Picture idle = CaptureXScreen(frameRect);
  if (IsWindowVisible(frame)) SaveScreenshotPng(idle, screenshot);

  // The start button, pressed as a player does: nothing lies above it.
  const POINT centre = CentreOf(button);
  HWND atCentre = WindowFromPoint(centre);
  EXPECT_TRUE(atCentre == button || IsChild(button, atCentre)) << "another window lies above the start button";
  ASSERT_TRUE(ClickButton(button));

  // It updates, starts the game and closes by itself; a message box would be
  // a failure (the update's or the game start's).
  const std::wstring windowFolder = windowProgram.substr(0, windowProgram.rfind(L'\\') + 1);
  const bool ended = WaitUntil(
      [&] {
        box = LauncherBox();
        return box != nullptr || ProcessesBelow(windowFolder).empty();
      },
      kUpdateWaitMs);
  const std::wstring boxText = box != nullptr ? BoxText(box) : std::wstring();
  EndProcessesBelow(windowFolder);
  EXPECT_TRUE(ended) << "the launcher did not end";
  EXPECT_EQ(nullptr, box) << "a message box: " << testing::PrintToString(boxText);

  const std::wstring record = install + L"System\\Pelmora.command_line.txt";
  if (ended && box == nullptr) WaitUntil([&] { return FileExists(record); }, kUpdateWaitMs);
  const std::string game = ReadFileBytes(record);
  EXPECT_NE(game.find("-updated -zone=Aster"), std::string::npos) << game;
}

// The names in a folder, in alphabetical order.
std::vector<std::wstring> SortedEntries(const std::wstring& folder) {
  std::vector<std::wstring> names = FolderEntries(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// Clicks a system box's OK button as a player does: nothing lies above it.
void ClickOk(HWND box) {
  HWND ok = GetDlgItem(box, IDOK);
  ASSERT_NE(nullptr, ok);
  ASSERT_TRUE(WaitUntilClickReaches(ok)) << "a window lies over the box's button";
  ASSERT_TRUE(ClickButton(ok));
}

// The installation holds the release's files.
void ExpectTheRelease(const std::wstring& install) {
  const std::wstring release = Environment(L"LAUNCHER_E2E_RELEASE");
  for (const wchar_t* file : {L"data/a.dat", L"data/sub/b.dat", L"system/ro.ini", L"res/r1.pak", L"ui/誠意.png",
                              L"res/謀略 包.pak", L"hashfile.ini"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(file)));
    const std::string published = ReadFileBytes(release + file);
    const std::string installed = ReadFileBytes(install + file);
    EXPECT_FALSE(published.empty()) << "the release lacks the file";
    EXPECT_TRUE(published == installed) << "not the release's file: " << installed.size() << " bytes of "
                                        << published.size();
  }
}

// After a start: the installation's launcher files are whole, and its copy
// folder holds their copies and nothing else.
void ExpectTheLauncherAndItsCopy(const std::wstring& install, const std::wstring& copyFolder) {
  for (const wchar_t* file : {L"Brevanix.exe", L"Brevanix.dll"}) {
    SCOPED_TRACE(Narrow(file));
    const std::string copy = ReadFileBytes(copyFolder + file);
    EXPECT_FALSE(copy.empty());
    EXPECT_TRUE(copy == ReadFileBytes(install + file)) << "the installation's file is not its copy's";
  }
  EXPECT_EQ((std::vector<std::wstring>{L"Brevanix.dll", L"Brevanix.exe"}), SortedEntries(copyFolder));
}

// Plays a start of `program` to its end (PlayUpdateAndGameStart) whose window
// is the copy in `copyFolder`; then the installation holds the release and
// its launcher, the copy folder the launcher's copy alone.
void PlayAndExpectTheUpdate(const std::wstring& program, const std::wstring& install, const std::wstring& copyFolder,
                            const wchar_t* screenshot) {
  ASSERT_NO_FATAL_FAILURE(PlayUpdateAndGameStart(program, copyFolder + L"Brevanix.exe", install, screenshot));
  ExpectTheRelease(install);
  ExpectTheLauncherAndItsCopy(install, copyFolder);
}

TEST(LauncherTempStart, AStartOfTheCopyInTempUpdatesTheInstallationAndStartsTheGame) {
  const std::wstring install = Environment(L"LAUNCHER_E2E_INSTALL");
  ASSERT_FALSE(install.empty() || Environment(L"LAUNCHER_E2E_RELEASE").empty())
      << "run through run_launcher_end_to_end.sh";
  const std::wstring temp = install + L"temp\\";
  // The installation's own launcher, of which temp\ holds the copy.
  ASSERT_TRUE(CopyFileW((temp + L"Brevanix.exe").c_str(), (install + L"Brevanix.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((temp + L"Brevanix.dll").c_str(), (install + L"Brevanix.dll").c_str(), FALSE));

  // The window is the copy's in the installation's own "temp", no deeper.
  // "temp" holds the launcher's copy, nothing of the release, no "temp" of
  // its own.
  PlayAndExpectTheUpdate(temp + L"Brevanix.exe", install, temp, L"launcher_temp_start.png");
  EndProcessesBelow(install);
}

// What lies in the installation where its launcher's program or library
// belongs, before a start from "temp".
enum class Installed { Whole, Missing, Empty, Cut };

// Sets the installation's launcher file `name` from its copy in "temp".
bool LayInstalled(const std::wstring& install, const wchar_t* name, Installed state) {
  const std::wstring installed = install + name;
  const std::string copy = ReadFileBytes(install + L"temp\\" + name);
  DeleteFileW(installed.c_str());
  switch (state) {
    case Installed::Whole:
      return WriteFileBytes(installed, copy);
    case Installed::Missing:
      return !FileExists(installed);
    case Installed::Empty:
      return WriteFileBytes(installed, "");
    case Installed::Cut:  // a copy broken off half-way
      return WriteFileBytes(installed, copy.substr(0, copy.size() / 2));
  }
  return false;
}

// The installation's launcher deleted (by hand, by a virus scanner), left
// empty, or cut; or its library alone gone, as a kill between the put-back's
// two moves also leaves it. The player starts the copy in "temp": it puts
// back what is missing or broken and hands the start over, and the
// installation is updated, not "temp".
TEST(LauncherTempStart, AStartFromTempPutsBackTheInstallationsLauncherAndUpdatesTheInstallation) {
  const std::wstring work = Environment(L"LAUNCHER_E2E_WORK");
  ASSERT_FALSE(work.empty()) << "run through run_launcher_end_to_end.sh";
  const struct {
    const wchar_t* folder;
    Installed program;
    Installed library;
    const wchar_t* screenshot;
  } cases[] = {
      {L"install-launcher-missing\\", Installed::Missing, Installed::Missing, L"launcher_temp_start_missing.png"},
      {L"install-launcher-empty\\", Installed::Empty, Installed::Whole, L"launcher_temp_start_empty.png"},
      {L"install-launcher-cut\\", Installed::Cut, Installed::Whole, L"launcher_temp_start_cut.png"},
      {L"install-library-missing\\", Installed::Whole, Installed::Missing, L"launcher_temp_start_library.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.folder));
    const std::wstring install = work + c.folder;
    const std::wstring temp = install + L"temp\\";
    const std::string copy = ReadFileBytes(temp + L"Brevanix.exe");
    const std::string library = ReadFileBytes(temp + L"Brevanix.dll");
    ASSERT_FALSE(copy.empty() || library.empty());
    ASSERT_TRUE(LayInstalled(install, L"Brevanix.exe", c.program));
    ASSERT_TRUE(LayInstalled(install, L"Brevanix.dll", c.library));

    // The installation's launcher takes over and runs its copy from "temp".
    PlayAndExpectTheUpdate(temp + L"Brevanix.exe", install, temp, c.screenshot);
    EXPECT_TRUE(copy == ReadFileBytes(install + L"Brevanix.exe")) << "the launcher is not back in place";
    EXPECT_TRUE(library == ReadFileBytes(install + L"Brevanix.dll")) << "the library is not back in place";
    EndProcessesBelow(install);
  }
}

// The launcher's files in "temp" are links to read-only files of another
// program outside the installation. The player starts the installation's
// launcher: its copy replaces the links, and what they pointed at keeps its
// bytes and its read-only mark.
TEST(LauncherTempStart, LinksInTempAreReplacedAndTheFilesTheyPointAtStayWhole) {
  const std::wstring work = Environment(L"LAUNCHER_E2E_WORK");
  ASSERT_FALSE(work.empty()) << "run through run_launcher_end_to_end.sh";
  const std::wstring install = work + L"install-temp-links\\";
  const std::wstring temp = install + L"temp\\";
  const std::wstring outside[] = {work + L"outside\\program.bin", work + L"outside\\library.bin"};
  std::string outsideBytes[2];
  DWORD outsideAttributes[2];
  for (int i = 0; i < 2; ++i) {
    outsideBytes[i] = ReadFileBytes(outside[i]);
    outsideAttributes[i] = GetFileAttributesW(outside[i].c_str());
    ASSERT_FALSE(outsideBytes[i].empty());
    ASSERT_NE(0u, outsideAttributes[i] & FILE_ATTRIBUTE_READONLY);
  }
  // Wine shows a link to a file as that file: the links lead out.
  ASSERT_TRUE(outsideBytes[0] == ReadFileBytes(temp + L"Brevanix.exe"));

  PlayAndExpectTheUpdate(install + L"Brevanix.exe", install, temp, L"launcher_temp_links.png");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(Narrow(outside[i]));
    EXPECT_TRUE(outsideBytes[i] == ReadFileBytes(outside[i])) << "written through the link";
    EXPECT_EQ(outsideAttributes[i], GetFileAttributesW(outside[i].c_str())) << "its attributes changed";
  }
  EndProcessesBelow(install);
}

// The installation already had a folder spelled "Temp", so the launcher's
// copy lies there. The player starts that copy from the folder window: it is
// the installation's copy all the same, and the installation is updated,
// not "Temp".
TEST(LauncherTempStart, ACopyInAFolderSpelledTempUpdatesTheInstallation) {
  const std::wstring work = Environment(L"LAUNCHER_E2E_WORK");
  ASSERT_FALSE(work.empty()) << "run through run_launcher_end_to_end.sh";
  const std::wstring install = work + L"install-Temp\\";
  const std::wstring copyFolder = install + L"Temp\\";
  ASSERT_TRUE(FileExists(copyFolder + L"Brevanix.exe"));

  PlayAndExpectTheUpdate(copyFolder + L"Brevanix.exe", install, copyFolder, L"launcher_temp_spelled.png");
  const std::vector<std::wstring> entries = SortedEntries(install);
  EXPECT_EQ(1, std::count_if(entries.begin(), entries.end(), [](const std::wstring& name) {
              return name.size() == 4 && StartsWithIgnoringCase(name, L"temp");
            })) << "a second copy folder beside \"Temp\"";
  EndProcessesBelow(install);
}

// Every file below `folder` with its bytes, by path relative to it.
std::map<std::wstring, std::string> FilesBelow(const std::wstring& folder, const std::wstring& relative = L"") {
  std::map<std::wstring, std::string> files;
  for (const std::wstring& name : FolderEntries(folder + relative)) {
    const std::wstring path = relative + name;
    const DWORD attributes = GetFileAttributesW((folder + path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      const std::map<std::wstring, std::string> below = FilesBelow(folder, path + L"\\");
      files.insert(below.begin(), below.end());
    } else {
      files[path] = ReadFileBytes(folder + path);
    }
  }
  return files;
}

// A game installed in a folder named "temp" (X\temp\), below a folder that
// holds another Brevanix.exe (X\Brevanix.exe). The launcher above, started
// directly: its "temp" is no copy of its own, so it says so in a box and
// leaves it. Then the player starts the game's own launcher: it is that
// installation's, and updates it in place. No start deletes or changes a
// file of the game installed in "temp", the player's own files included.
TEST(LauncherTempStart, AGameInstalledInAFolderNamedTempKeepsEveryFileOnEitherLaunchersStart) {
  const std::wstring work = Environment(L"LAUNCHER_E2E_WORK");
  ASSERT_FALSE(work.empty()) << "run through run_launcher_end_to_end.sh";
  const std::wstring outer = work + L"nested\\";
  const std::wstring game = outer + L"temp\\";
  // The game's own launcher and the launcher above, both from the copy that
  // an earlier start of the game left in its "temp".
  for (const wchar_t* file : {L"Brevanix.exe", L"Brevanix.dll"}) {
    ASSERT_TRUE(CopyFileW((game + L"temp\\" + file).c_str(), (game + file).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((game + L"temp\\" + file).c_str(), (outer + file).c_str(), FALSE));
  }
  ASSERT_TRUE(WriteFileBytes(game + L"userdata_notes.txt", "the player's own notes"));
  ASSERT_TRUE(CreateDirectoryW((game + L"screenshots").c_str(), nullptr));
  ASSERT_TRUE(WriteFileBytes(game + L"screenshots\\first.bmp", "a picture"));
  const std::map<std::wstring, std::string> before = FilesBelow(game);
  ASSERT_EQ(8u, before.size());

  // The launcher above, started directly: a box names the folder it leaves.
  ASSERT_NO_FATAL_FAILURE(StartAsPlayer(outer + L"Brevanix.exe"));
  HWND box = nullptr;
  HWND frame = nullptr;
  WaitUntil(
      [&] {
        box = FindProgramWindow(L"Brevanix.exe", kStartBoxTitle);
        frame = FindProgramWindow(L"Brevanix.exe", kFrameTitle);
        return box != nullptr || frame != nullptr;
      },
      kWindowWaitMs);
  if (box == nullptr) {
    EndProcessesBelow(outer);
    ADD_FAILURE() << (frame != nullptr ? "the launcher above ran a copy in the game's folder" : "no box");
  } else {
    EXPECT_NE(std::wstring::npos, BoxText(box).find(game)) << "the box does not name the folder";
    EXPECT_NO_FATAL_FAILURE(ClickOk(box));
    EXPECT_TRUE(WaitUntil([&] { return ProcessesBelow(outer).empty(); }, kWindowWaitMs))
        << "the launcher did not end";
    EndProcessesBelow(outer);
  }
  EXPECT_TRUE(before == FilesBelow(game)) << "the launcher above changed the game's files";

  // The game's own launcher: its window is its copy's in the game's "temp",
  // and it updates the game, not the folder above.
  const std::vector<std::wstring> besideTheGame = SortedEntries(outer);
  PlayUpdateAndGameStart(game + L"Brevanix.exe", game + L"temp\\Brevanix.exe", game,
                         L"launcher_temp_installation.png");
  ExpectTheRelease(game);
  EndProcessesBelow(game);  // the stand-in game
  const std::map<std::wstring, std::string> updated = FilesBelow(game);
  for (const auto& file : before) {
    SCOPED_TRACE(Narrow(file.first));
    if (updated.count(file.first) == 0) {
      ADD_FAILURE() << "deleted";
      continue;
    }
    // The launcher keeps the server chosen last in local.ini.
    if (file.first != L"local.ini") {
      EXPECT_TRUE(file.second == updated.at(file.first)) << "changed";
    }
  }
  EXPECT_EQ(besideTheGame, SortedEntries(outer)) << "written beside the game";
}

}  // namespace
