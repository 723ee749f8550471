// The launcher's start-up: command line, path functions, resource library,
// and Brevanix.exe itself run from an installation folder and its "temp" copy.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "file_bytes.h"
#include "log_lines.h"
#include "paths.h"
#include "resource_ids.h"
#include "resource_library.h"
#include "temp_dir.h"

namespace {

TEST(LauncherCommandLine, ModesAndPassThrough) {
  struct Case {
    std::vector<std::wstring> arguments;
    std::int32_t mode;
    std::wstring passThrough;
    bool backDownload;
    std::wstring switchWithoutData;
  } cases[] = {
      {{}, 0, L"", false, L""},
      {{L"-c", L"update", L"-backdownload"}, 1, L"-backdownload", true, L""},
      {{L"-x", L"-c", L"update", L"a", L"b"}, 1, L"-xab", false, L""},
      {{L"-c", L"foo"}, 0, L"-cfoo", false, L""},
      {{L"-c", L"update", L"-r", L"Restart"}, 1, L"-rRestart", false, L""},
      {{L"-r", L"restart"}, 0, L"-rrestart", false, L""},
      {{L"-r", L"Restart", L"x"}, 2, L"x", false, L""},
      {{L"-u", L"update"}, 3, L"", false, L""},
      {{L"-U", L"update"}, 0, L"-Uupdate", false, L""},
      {{L"-c", L"-u", L"update"}, 3, L"-c", false, L""},
      {{L"pre-backdownload-post"}, 0, L"pre-backdownload-post", true, L""},
      {{L"a", L"-u"}, 0, L"", false, L"-u"},
      {{L"-c"}, 0, L"", false, L"-c"},
      {{L"-r", L"x", L"-r"}, 0, L"", false, L"-r"},
      // After the first pair nothing is examined, a trailing switch included.
      {{L"-u", L"update", L"-c"}, 3, L"-c", false, L""},
  };
  for (const auto& c : cases) {
    std::wstring joined;
    for (const auto& a : c.arguments) joined += a + L" ";
    SCOPED_TRACE(std::string(joined.begin(), joined.end()));
    const LauncherCommandLine read = ReadLauncherCommandLine(c.arguments);
    EXPECT_EQ(read.switchWithoutData, c.switchWithoutData);
    if (!c.switchWithoutData.empty()) continue;
    EXPECT_EQ(read.startMode, c.mode);
    EXPECT_EQ(read.passThroughArgs, c.passThrough);
    EXPECT_EQ(read.backDownload, c.backDownload);
  }
}

TEST(LauncherPaths, InstallRoot) {
  const struct {
    const wchar_t* programFolder;
    const wchar_t* root;
  } cases[] = {
      // A folder named "temp" is looked at on disk: launcher_temp_folder_test.
      {L"D:\\Game\\", L"D:\\Game\\"},
      {L"D:\\mytemp\\Game\\", L"D:\\mytemp\\Game\\"},
      {L"D:\\Game\\mytemp\\", L"D:\\Game\\mytemp\\"},
      {L"D:\\Game\\Temp\\", L"D:\\Game\\Temp\\"},
      {L"D:\\temp\\Game\\", L"D:\\temp\\Game\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallRootFor(c.programFolder, L"Brevanix.exe"), c.root) << c.programFolder;

  // This test program does not run from a "temp" folder: its own folder is
  // the root.
  std::wstring folder;
  ASSERT_TRUE(GetExeDirectory(folder));
  std::wstring logPath;
  EXPECT_TRUE(GetInstallPath(L"log\\", logPath));
  EXPECT_EQ(logPath, folder + L"log\\");
  EXPECT_TRUE(GetInstallPath(L"", logPath));
  EXPECT_EQ(logPath, folder);
}

TEST(LauncherPaths, OwnProgram) {
  std::wstring name, folder;
  ASSERT_TRUE(GetExeFileName(name));
  ASSERT_TRUE(GetExeDirectory(folder));
  EXPECT_EQ(name, L"launcher_startup_test.exe");
  EXPECT_EQ(folder.back(), L'\\');
  EXPECT_EQ(folder + name, GetExePath());
}

TEST(LauncherPaths, NameAndFolderParts) {
  const std::wstring longFolder = L"C:\\" + std::wstring(260, L'd');
  const struct {
    std::wstring path;
    std::wstring name;
    bool hasFolder;
    std::wstring folder;
  } cases[] = {
      {L"a/b\\c.txt", L"c.txt", true, L"a/b"},
      {L"c.txt", L"c.txt", false, L""},
      {L"C:\\x\\y.7z", L"y.7z", true, L"C:\\x"},
      {L"a\\b/c.txt", L"c.txt", true, L"a"},
      {L"\\y.7z", L"y.7z", false, L""},
      {L"C:\\x\\", L"", true, L"C:\\x"},
      {L"", L"", false, L""},
      // Only the first 259 characters count.
      {longFolder + L"\\file.txt", longFolder.substr(3, 256), true, L"C:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.begin() + std::min<std::size_t>(c.path.size(), 20)));
    std::wstring name = L"unchanged", folder = L"unchanged";
    EXPECT_TRUE(GetFileNamePart(c.path, name));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(GetDirectoryPart(c.path, folder), c.hasFolder);
    EXPECT_EQ(folder, c.hasFolder ? c.folder : L"unchanged");
  }
}

TEST(ResourceLibrary, LoadsBesideTheProgramAndReadsBack) {
  const HINSTANCE own = GetModuleHandleW(nullptr);
  EXPECT_EQ(ResourceModule(), own);

  SetLastError(0);
  EXPECT_FALSE(LoadResourceLibrary(L"NoSuchLibrary.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(ResourceModule(), own);

  ASSERT_TRUE(LoadResourceLibrary(L"Brevanix.dll"));
  EXPECT_NE(ResourceModule(), own);
  const std::wstring foreignMapping = LoadResourceText(IDS_FOREIGN_INSTANCE_MAPPING);
  const std::wstring ownMapping = LoadResourceText(IDS_LAUNCHER_ID_MAPPING);
  EXPECT_FALSE(foreignMapping.empty());
  EXPECT_FALSE(ownMapping.empty());
  EXPECT_NE(foreignMapping, ownMapping);
  EXPECT_EQ(LoadResourceText(IDS_LAUNCHER_ID_MAPPING + 1), L"");
  EXPECT_NE(FindResourceW(ResourceModule(), MAKEINTRESOURCEW(IDI_LAUNCHER), MAKEINTRESOURCEW(14) /* group icon */),
            nullptr);
  EXPECT_NE(LoadIconW(ResourceModule(), MAKEINTRESOURCEW(IDI_LAUNCHER)), nullptr);

  FreeResourceLibrary();
  EXPECT_EQ(ResourceModule(), own);
  EXPECT_EQ(LoadResourceText(IDS_FOREIGN_INSTANCE_MAPPING), L"");
}

// --- Brevanix.exe itself ----------------------------------------------------

std::wstring ProgramFolder() {
  std::wstring folder;
  GetExeDirectory(folder);
  return folder;
}

bool CopyFromBuild(const wchar_t* name, const std::wstring& toFolder) {
  CreateDirectoryW(toFolder.c_str(), nullptr);
  return CopyFileW((ProgramFolder() + name).c_str(), (toFolder + name).c_str(), FALSE) != FALSE;
}

// Runs the program with the given argument text; the exit code, or -1 when it
// did not start or end within 20 s.
int RunProgram(const std::wstring& program, const std::wstring& arguments, const std::wstring& workingFolder) {
  std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      workingFolder.c_str(), &startup, &process)) {
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// A module whose path is 260 characters long up to its own name, those 260
// ending at "\\temp\\" (Windows starts no program from such a path here,
// so a library stands in; the program's path is read the same way): its
// name and folder come from the whole path.
TEST(LauncherPaths, APathLongerThan260CharactersGivesTheRightNameAndFolder) {
  TempDir dir(L"long");
  const std::size_t padding = 260 - dir.path().size() - std::wstring(L"\\temp\\").size();
  ASSERT_LE(padding, 255u);
  const std::wstring folder = dir.path() + std::wstring(padding, L'g') + L"\\temp\\";
  ASSERT_EQ(260u, folder.size());
  ASSERT_TRUE(CreateDirectoryW((dir.path() + std::wstring(padding, L'g')).c_str(), nullptr));
  ASSERT_TRUE(CopyFromBuild(L"Brevanix.dll", folder));
  HMODULE library = LoadLibraryW((folder + L"Brevanix.dll").c_str());
  ASSERT_NE(nullptr, library) << GetLastError();
  std::wstring name = L"unchanged";
  std::wstring libraryFolder;
  EXPECT_EQ(folder + L"Brevanix.dll", GetModulePath(library));
  EXPECT_TRUE(GetModuleFileNamePart(library, name));
  EXPECT_EQ(L"Brevanix.dll", name);
  EXPECT_TRUE(GetModuleDirectory(library, libraryFolder));
  EXPECT_EQ(folder, libraryFolder);
  FreeLibrary(library);
}

TEST(LauncherProgram, StartsLogsAndEndsPerMode) {
  const std::wstring copyStep = ThroughCodePage(L"INFO:启动Brevanix,准备复制本身到temp目录");
  const std::wstring argumentsStep = ThroughCodePage(L"INFO:检测Brevanix启动参数开始 ");
  const std::wstring copyFailed =
      ThroughCodePage(L"ERROR:复制本身到temp目录出错，本身退出，update进程未启动，启动游戏失败");
  const struct Case {
    const wchar_t* what;
    bool inTemp;
    bool withLibrary;
    std::wstring arguments;
    std::vector<std::wstring> expected;  // "$exe" stands for the program's path, "$dir" for its folder
  } cases[] = {
      // A copy in "temp" with its resource library shows the launcher's
      // window: tests/window runs that start end to end.
      {L"player's start without the resource library", false, false, L"",
       {L"INFO:nupdate: 0", L"INFO:filename: $exe", L"INFO:argc:1", argumentsStep, copyStep,
        L"ERROR:create tmep file error 2 : $dirBrevanix.dll", copyFailed}},
      {L"restart after a self-update", false, false, L"-r Restart x",
       {L"INFO:PARAM OUT:-r", L"INFO:nupdate: 2", L"INFO:filename: $exe", L"INFO:create mutex sucess", L"INFO:argc:4",
        argumentsStep + L"x", copyStep, L"ERROR:create tmep file error 2 : $dirBrevanix.dll", copyFailed}},
      {L"copy in temp without its resource library", true, false, L"-u update",
       {L"INFO:PARAM OUT:-u", L"INFO:nupdate: 3", L"INFO:filename: $exe", L"INFO:create mutex sucess", L"INFO:argc:3",
        argumentsStep, L"ERROR:Brevanix.dll error code : 126"}},
      {L"switch without data", false, false, L"a -u", {L"INFO:PARAM OUT:a", L"INFO:you have -u,but have no data"}},
  };
  for (const auto& c : cases) {
    TempDir install(L"Game");
    const std::wstring folder = c.inTemp ? install / L"temp\\" : install.path();
    ASSERT_TRUE(CopyFromBuild(L"Brevanix.exe", folder));
    // A copy in "temp" belongs to the installation whose launcher lies above.
    if (c.inTemp) {
      ASSERT_TRUE(CopyFromBuild(L"Brevanix.exe", install.path()));
    }
    if (c.withLibrary) {
      ASSERT_TRUE(CopyFromBuild(L"Brevanix.dll", folder));
    }
    const std::wstring program = folder + L"Brevanix.exe";

    // The build folder, which holds a Brevanix.dll, is the working folder: a
    // library missing beside the program must not be taken from there.
    EXPECT_EQ(RunProgram(program, c.arguments, ProgramFolder()), 0) << c.what;

    std::vector<std::wstring> expected = c.expected;
    for (auto& line : expected) {
      std::size_t at = line.find(L"$exe");
      if (at != std::wstring::npos) line.replace(at, 4, program);
      at = line.find(L"$dir");
      if (at != std::wstring::npos) line.replace(at, 4, folder);
    }
    EXPECT_EQ(LogLines(install / L"log\\AutoUpdate.log.1"), expected) << c.what;
    const DWORD attributes = GetFileAttributesW((install / L"log").c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)) << c.what;
    EXPECT_FALSE(FileExists(folder + L"log\\AutoUpdate.log.1") && c.inTemp) << c.what;
  }
}

}  // namespace
