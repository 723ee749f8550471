// Which "temp" folder the launcher may put its copy into, and which folder
// named "temp" is an installation's: a game installed in a folder named
// "temp" and a link that leads out are never taken for the launcher's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "file_copy.h"
#include "launcher_handover.h"
#include "host_path.h"
#include "host_program.h"
#include "paths.h"
#include "temp_dir.h"

namespace {

bool IsLinkOnDisk(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring Widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Makes `link` a symbolic link to the folder `target`. Wine's
// CreateSymbolicLinkW makes nothing, and it has no junctions; it shows a
// host link as a folder link (directory and reparse point), as Windows shows
// a junction. So the host makes the link.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  const std::string hostLink = HostPath(link);
  const std::string hostTarget = HostPath(target);
  if (hostLink.empty() || hostTarget.empty()) return false;
  return RunOnHost(L"Z:\\bin\\ln -s \"" + Widened(hostTarget) + L"\" \"" + Widened(hostLink) + L"\"",
                   [&] { return IsLinkOnDisk(link); });
}

// Wine cannot remove a host link (it removes what it points at or nothing):
// the host removes it, before the temporary folder is cleaned up.
void RemoveFolderLink(const std::wstring& link) {
  if (!IsLinkOnDisk(link)) return;
  RunOnHost(L"Z:\\bin\\rm -f \"" + Widened(HostPath(link)) + L"\"", [&] { return !FileExists(link); });
}

// The layouts a folder named "temp" is found in, each with its root.
TEST(LauncherTempFolder, AFolderNamedTempIsTheInstallationsCopyOnlyBelowAnInstallation) {
  TempDir dir(L"root");
  struct Case {
    const wchar_t* what;
    std::vector<std::wstring> files;  // below the case's folder; "\\" at the end makes a folder
    bool tempIsTheCopy;               // else "temp" is its own root
  } cases[] = {
      {L"the launcher above", {L"Brevanix.exe", L"temp\\Brevanix.exe"}, true},
      {L"an installation above without its launcher", {L"System\\", L"local.ini", L"temp\\Brevanix.exe"}, true},
      {L"a digest list above", {L"hashfile.ini", L"temp\\Brevanix.exe"}, true},
      {L"nothing above", {L"notes.txt", L"temp\\Brevanix.exe"}, false},
      {L"a file named System above", {L"System", L"temp\\Brevanix.exe"}, false},
      {L"temp holds a digest list", {L"Brevanix.exe", L"temp\\hashfile.ini"}, false},
      {L"temp holds a System folder", {L"Brevanix.exe", L"temp\\System\\"}, false},
      {L"temp holds local.ini", {L"Brevanix.exe", L"temp\\local.ini"}, false},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.what)));
    const std::wstring folder = dir / (std::to_wstring(++serial) + L"\\");
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"temp").c_str(), nullptr);
    for (const std::wstring& file : c.files) {
      if (file.back() == L'\\') {
        ASSERT_TRUE(CreateDirectoryW((folder + file).c_str(), nullptr));
      } else {
        ASSERT_TRUE(WriteFileBytes(folder + file, "x"));
      }
    }
    EXPECT_EQ(c.tempIsTheCopy ? folder : folder + L"temp\\", InstallRootFor(folder + L"temp\\", L"Brevanix.exe"));
    // The folder above is its own root either way.
    EXPECT_EQ(folder, InstallRootFor(folder, L"Brevanix.exe"));
    // The launcher above may use "temp" unless it is an installation.
    EXPECT_EQ(!HoldsInstallation(folder + L"temp\\"), IsLauncherTempUsable(folder + L"temp\\"));
  }
  // A last component of "temp" in any spelling counts, as the file system
  // finds it; no other name does.
  const std::wstring folder = dir / L"named\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(folder + L"Brevanix.exe", "x"));
  for (const wchar_t* name : {L"Temp", L"TEMP", L"tEmP"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    EXPECT_EQ(folder, InstallRootFor(folder + name + L"\\", L"Brevanix.exe"));
  }
  for (const wchar_t* name : {L"mytemp", L"temp2", L"tmp"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    EXPECT_EQ(folder + name + L"\\", InstallRootFor(folder + name + L"\\", L"Brevanix.exe"));
  }
  // A game installed in a folder spelled "Temp" stays its own installation.
  const std::wstring game = folder + L"Temp\\";
  CreateDirectoryW(game.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(game + L"local.ini", "x"));
  EXPECT_EQ(game, InstallRootFor(game, L"Brevanix.exe"));
}

// A "temp" that is a link leads to a folder elsewhere, which is not the
// launcher's to write its copy into: it is not used, and nothing there
// changes.
TEST(LauncherTempFolder, ALinkIsNotUsed) {
  TempDir dir(L"link");
  const std::wstring outside = dir / L"documents\\";
  CreateDirectoryW(outside.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(outside + L"Brevanix.exe", "the player's file"));
  const std::wstring temp = dir / L"temp";
  EXPECT_TRUE(IsLauncherTempUsable(temp + L"\\"));  // missing: it is made
  if (HostPath(temp).empty()) GTEST_SKIP() << "links are made by Wine's host";
  ASSERT_TRUE(MakeFolderLink(temp, outside));
  EXPECT_FALSE(IsLauncherTempUsable(temp + L"\\"));
  EXPECT_FALSE(IsLauncherTempUsable(temp));
  RemoveFolderLink(temp);
  EXPECT_EQ("the player's file", ReadFileBytes(outside + L"Brevanix.exe"));
}

// The launcher's files in "temp" are links to read-only files of another
// program: the copy replaces each link, and what it pointed at keeps its bytes
// and its read-only mark.
TEST(LauncherTempFolder, ACopyReplacesALinkAndLeavesWhatItPointsAt) {
  TempDir dir(L"file-link");
  const std::wstring outside = dir / L"outside.bin";
  const std::wstring source = dir / L"Brevanix.exe";
  const std::wstring link = dir / L"temp-Brevanix.exe";
  ASSERT_TRUE(WriteFileBytes(outside, "another program's file"));
  ASSERT_TRUE(SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteFileBytes(source, "the launcher"));
  if (HostPath(link).empty()) GTEST_SKIP() << "links are made by Wine's host";
  ASSERT_TRUE(RunOnHost(L"Z:\\bin\\ln -s \"" + Widened(HostPath(outside)) + L"\" \"" + Widened(HostPath(link)) + L"\"",
                        [&] { return FileExists(link); }));
  ASSERT_EQ("another program's file", ReadFileBytes(link));  // Wine shows the file it points at

  EXPECT_TRUE(CopyFileIfExists(link, source));
  EXPECT_EQ("the launcher", ReadFileBytes(link));
  EXPECT_EQ("another program's file", ReadFileBytes(outside));
  EXPECT_NE(0u, GetFileAttributesW(outside.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
