// Emptying the launcher's "temp" folder when links lead out of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "file_copy.h"
#include "host_path.h"
#include "host_program.h"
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

class DeleteFolderRecursiveTest : public testing::Test {
 protected:
  void SetUp() override {
    outside_ = dir_ / L"documents\\";
    CreateDirectoryW(outside_.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(outside_ + L"save.dat", "the player's file"));
    CreateDirectoryW((outside_ + L"sub").c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(outside_ + L"sub\\deep.dat", "another"));
  }
  void TearDown() override {
    for (const std::wstring& link : links_) RemoveFolderLink(link);
  }
  bool Link(const std::wstring& link) {
    links_.push_back(link);
    return MakeFolderLink(link, outside_);
  }
  void ExpectOutsideWhole() {
    EXPECT_EQ("the player's file", ReadFileBytes(outside_ + L"save.dat"));
    EXPECT_EQ("another", ReadFileBytes(outside_ + L"sub\\deep.dat"));
  }

  TempDir dir_{L"dfr"};
  std::wstring outside_;
  std::vector<std::wstring> links_;
};

TEST_F(DeleteFolderRecursiveTest, FolderThatIsItselfALinkIsNotEmptied) {
  const std::wstring temp = dir_ / L"temp";
  if (HostPath(temp).empty()) GTEST_SKIP() << "links are made by Wine's host";
  ASSERT_TRUE(Link(temp));
  // As the hand-over names it, with and without its trailing "\".
  DeleteFolderRecursive(temp + L"\\");
  DeleteFolderRecursive(temp);
  ExpectOutsideWhole();
  // Windows removes the link itself; Wine cannot, and leaves it as it was.
  EXPECT_TRUE(!FileExists(temp) || IsLinkOnDisk(temp));
}

TEST_F(DeleteFolderRecursiveTest, LinksInsideTheFolderAreNotFollowed) {
  const std::wstring temp = dir_ / L"temp\\";
  CreateDirectoryW(temp.c_str(), nullptr);
  CreateDirectoryW((temp + L"folder").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(temp + L"Brevanix.exe", "old copy"));
  ASSERT_TRUE(WriteFileBytes(temp + L"folder\\x.dll", "old copy"));
  if (HostPath(temp).empty()) GTEST_SKIP() << "links are made by Wine's host";
  ASSERT_TRUE(Link(temp + L"folder\\link"));
  DeleteFolderRecursive(temp);
  ExpectOutsideWhole();
  EXPECT_FALSE(FileExists(temp + L"Brevanix.exe"));
  EXPECT_FALSE(FileExists(temp + L"folder\\x.dll"));
  EXPECT_TRUE(FileExists(temp));  // the folder itself stays
}

TEST_F(DeleteFolderRecursiveTest, PlainTreeIsEmptiedButReadOnlyFilesStay) {
  const std::wstring temp = dir_ / L"temp\\";
  CreateDirectoryW(temp.c_str(), nullptr);
  CreateDirectoryW((temp + L"a").c_str(), nullptr);
  CreateDirectoryW((temp + L"a\\b").c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(temp + L"a\\b\\x.dat", "x"));
  ASSERT_TRUE(WriteFileBytes(temp + L"y.dat", "y"));
  ASSERT_TRUE(WriteFileBytes(temp + L"locked.dat", "z"));
  SetFileAttributesW((temp + L"locked.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  DeleteFolderRecursive(temp);
  EXPECT_FALSE(FileExists(temp + L"a"));
  EXPECT_FALSE(FileExists(temp + L"y.dat"));
  EXPECT_TRUE(FileExists(temp + L"locked.dat"));
  EXPECT_TRUE(FileExists(temp));
}

}  // namespace
