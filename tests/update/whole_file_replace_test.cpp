// Replacing a file through a temporary file beside it, and removing what a
// killed writer left: where they meet the file system's limits.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_dir.h"
#include "whole_file_replace.h"

namespace {

// A folder of the given length (trailing "\" included) below `base`.
std::wstring FolderOfLength(const std::wstring& base, std::size_t length) {
  std::wstring folder = base;
  while (folder.size() < length) {
    // Never leaves a single character to fill: a folder takes two at least.
    const std::size_t remaining = length - folder.size();
    const std::size_t part = remaining > 61 ? (remaining - 61 >= 2 ? 60 : 50) : remaining - 1;
    folder += std::wstring(part, L'd') + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  return folder;
}

// The unpacker names its temporary files through the long-path form where
// the name would not fit in MAX_PATH; what a killed unpack left there must
// be found and removed all the same.
TEST(TemporaryLeftovers, AreRemovedWhereOnlyTheLongPathFormReachesThem) {
  TempDir dir(L"wfr");
  // The longest folder a program may make; a temporary name beside it needs
  // the long-path form.
  const std::wstring folder = FolderOfLength(dir.path(), MAX_PATH - 14);
  ASSERT_EQ(static_cast<std::size_t>(MAX_PATH - 14), folder.size());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.c_str()));
  std::wstring leftover;
  HANDLE file = CreateTemporaryFileIn(folder, leftover);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);  // as a killed writer leaves it
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(leftover.c_str()));
  ASSERT_TRUE(WriteFileBytes(folder + L"keep.dat", "kept"));

  EXPECT_EQ(1u, RemoveTemporaryLeftovers(folder));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(leftover.c_str()));
  EXPECT_EQ(std::vector<std::wstring>{L"keep.dat"}, FolderEntries(folder));
}

TEST(CopyFileInOneMove, ReplacesTheTargetWholeOrLeavesItAsItWas) {
  TempDir dir(L"wfr");
  const std::wstring source = dir / L"new.exe";
  const std::wstring target = dir / L"installed\\Brevanix.exe";
  ASSERT_TRUE(WriteFileBytes(source, std::string(3 << 20, 'n')));
  CreateDirectoryW((dir / L"installed").c_str(), nullptr);

  struct Case {
    const char* what;
    bool readOnlyTarget;
    bool sourceThere;
    bool copied;
  };
  for (const Case& c : {Case{"over a read-only launcher", true, true, true},
                        Case{"from a missing source", false, false, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(target, "the old launcher"));
    if (c.readOnlyTarget) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::wstring from = c.sourceThere ? source : dir / L"missing.exe";

    const bool copied = CopyFileInOneMove(from, target);
    const DWORD error = GetLastError();
    EXPECT_EQ(c.copied, copied);
    EXPECT_EQ(c.copied ? 0u : static_cast<DWORD>(ERROR_FILE_NOT_FOUND), error);
    EXPECT_EQ(c.copied ? std::string(3 << 20, 'n') : "the old launcher", ReadFileBytes(target));
    // Nothing of the copy stays beside the target.
    EXPECT_EQ(std::vector<std::wstring>{L"Brevanix.exe"}, FolderEntries(dir / L"installed\\"));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
