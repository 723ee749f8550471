// The archive tool on packages that run_with_packages.sh makes with 7zz just
// before the test runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "archive_tool.h"
#include "file_bytes.h"
#include "temp_dir.h"

namespace {

std::wstring PackageFolder() {
  const wchar_t* folder = _wgetenv(L"UPDATE_TEST_PACKAGES");
  return folder ? folder : L"";
}

struct Outcome {
  int result;
  DWORD lastError;
};

Outcome Extract(const std::wstring& archive, const std::wstring& folder, const std::wstring& name,
                ArchiveWriteFn write = WriteWholeBuffer) {
  const std::wstring args[] = {L"DELETED", L"e", archive, L"-w" + folder, L"-o" + folder, L"-ir!" + name};
  const wchar_t* argv[6];
  for (int i = 0; i < 6; ++i) argv[i] = args[i].c_str();
  SetLastError(0);
  const int result = RunArchiveTool(6, argv, write);
  return {result, GetLastError()};
}

// Names of the files in a folder, to see that nothing but the target is left.
std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

class ArchiveToolTest : public testing::Test {
 protected:
  void SetUp() override {
    packages_ = PackageFolder();
    if (packages_.empty()) GTEST_SKIP() << "run through run_with_packages.sh";
  }
  std::wstring Package(const std::wstring& name) const { return packages_ + name; }
  std::string Original(const std::wstring& name) const { return ReadFileBytes(packages_ + L"originals\\" + name); }
  std::wstring Out() const { return out_.path(); }

  std::wstring packages_;
  TempDir out_{L"unpack"};
};

TEST_F(ArchiveToolTest, UnpacksEachCoderChain) {
  const struct {
    const wchar_t* package;
    const wchar_t* name;
  } cases[] = {
      {L"lzma.7z", L"plain.dat"},   {L"lzma2.7z", L"plain.dat"}, {L"bcj.7z", L"game.exe"},
      {L"bcj2.7z", L"game.exe"},    {L"empty.7z", L"empty.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.package)));
    const Outcome outcome = Extract(Package(c.package), Out(), c.name);
    ASSERT_EQ(0, outcome.result) << "last error " << outcome.lastError;
    EXPECT_TRUE(Original(c.name) == ReadFileBytes(Out() + c.name));
    EXPECT_TRUE(FileExists(Out() + c.name));
  }
  // No temporary file is left behind.
  std::vector<std::wstring> entries = FolderEntries(Out());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ((std::vector<std::wstring>{L"empty.dat", L"game.exe", L"plain.dat"}), entries);
}

TEST_F(ArchiveToolTest, FileInSubfolderGoesToTheOutputFolderItself) {
  const Outcome outcome = Extract(Package(L"subfolder.7z"), Out(), L"Y.DAT");
  ASSERT_EQ(0, outcome.result) << outcome.lastError;
  // Written under the requested name, never under the stored path, and the
  // package's other file stays in the package.
  EXPECT_EQ(std::vector<std::wstring>{L"Y.DAT"}, FolderEntries(Out()));
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(Out() + L"Y.DAT"));
}

TEST_F(ArchiveToolTest, OutputFolderWithoutTrailingSeparatorIsCreated) {
  const std::wstring folder = Out() + L"new\\deeper";
  const Outcome outcome = Extract(Package(L"lzma.7z"), folder, L"plain.dat");
  ASSERT_EQ(0, outcome.result) << outcome.lastError;
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(folder + L"\\plain.dat"));
}

TEST_F(ArchiveToolTest, NamesAreLiteralAndMustMatch) {
  // No match, a wildcard (taken literally, so it matches nothing), a folder's
  // name.
  for (const wchar_t* name : {L"missing.dat", L"*.dat", L"p?ain.dat", L"sub"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
    const Outcome outcome = Extract(Package(L"subfolder.7z"), Out(), name);
    EXPECT_NE(0, outcome.result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), outcome.lastError);
  }
  EXPECT_TRUE(FolderEntries(Out()).empty());
}

TEST_F(ArchiveToolTest, DamagedPackagesNeverTouchTheTarget) {
  for (const wchar_t* package : {L"flipped.7z", L"truncated.7z", L"missing.7z", L"originals\\plain.dat"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(package)));
    ASSERT_TRUE(WriteFileBytes(Out() + L"plain.dat", "installed before"));
    const Outcome outcome = Extract(Package(package), Out(), L"plain.dat");
    EXPECT_NE(0, outcome.result);
    EXPECT_NE(0u, outcome.lastError);
    EXPECT_NE(static_cast<DWORD>(ERROR_DISK_FULL), outcome.lastError);
    EXPECT_EQ("installed before", ReadFileBytes(Out() + L"plain.dat"));
    EXPECT_EQ(std::vector<std::wstring>{L"plain.dat"}, FolderEntries(Out()));
  }
}

TEST_F(ArchiveToolTest, NonAsciiPathsSurvive) {
  const std::wstring folder = Out() + L"更新 Ünïcødé";
  const Outcome outcome = Extract(Package(L"更新包.7z"), folder, L"数据文件.dat");
  ASSERT_EQ(0, outcome.result) << outcome.lastError;
  EXPECT_TRUE(Original(L"数据文件.dat") == ReadFileBytes(folder + L"\\数据文件.dat"));
}

TEST_F(ArchiveToolTest, ReplacesAnInstalledReadOnlyFile) {
  ASSERT_TRUE(WriteFileBytes(Out() + L"plain.dat", "old"));
  SetFileAttributesW((Out() + L"plain.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(0, Extract(Package(L"lzma.7z"), Out(), L"plain.dat").result);
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(Out() + L"plain.dat"));
}

TEST_F(ArchiveToolTest, TenExtractionsAtOnce) {
  const wchar_t* const packages[] = {L"lzma.7z", L"lzma2.7z", L"bcj.7z", L"bcj2.7z", L"subfolder.7z"};
  const wchar_t* const names[] = {L"plain.dat", L"plain.dat", L"game.exe", L"game.exe", L"y.dat"};
  Outcome outcomes[10] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) {
    threads.emplace_back([&, i] {
      outcomes[i] = Extract(Package(packages[i % 5]), Out() + std::to_wstring(i), names[i % 5]);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, outcomes[i].result) << outcomes[i].lastError;
    const std::wstring original = i % 5 == 4 ? L"plain.dat" : names[i % 5];
    EXPECT_TRUE(Original(original) == ReadFileBytes(Out() + std::to_wstring(i) + L"\\" + names[i % 5]));
  }
}

// Writers that meet a full disk half-way through the file.
bool WriteHalfThenDiskFull(HANDLE file, const void* data, std::size_t size) {
  WriteWholeBuffer(file, data, size / 2);
  SetLastError(ERROR_DISK_FULL);
  return false;
}
bool WriteHalfThenHandleDiskFull(HANDLE file, const void* data, std::size_t size) {
  WriteWholeBuffer(file, data, size / 2);
  SetLastError(ERROR_HANDLE_DISK_FULL);
  return false;
}

TEST_F(ArchiveToolTest, FullDiskReportsError112AndKeepsTheTarget) {
  for (ArchiveWriteFn write : {WriteHalfThenDiskFull, WriteHalfThenHandleDiskFull}) {
    ASSERT_TRUE(WriteFileBytes(Out() + L"plain.dat", "installed before"));
    const Outcome outcome = Extract(Package(L"lzma.7z"), Out(), L"plain.dat", write);
    EXPECT_NE(0, outcome.result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), outcome.lastError);
    EXPECT_EQ("installed before", ReadFileBytes(Out() + L"plain.dat"));
    EXPECT_EQ(std::vector<std::wstring>{L"plain.dat"}, FolderEntries(Out()));
  }
}

TEST_F(ArchiveToolTest, NarrowEntryTakesAnsiArguments) {
  // The temporary and package folders are ASCII here.
  std::string folder, archive;
  for (wchar_t c : Out()) folder += static_cast<char>(c);
  for (wchar_t c : Package(L"lzma.7z")) archive += static_cast<char>(c);
  const std::string args[] = {"DELETED", "e", archive, "-w" + folder, "-o" + folder, "-ir!plain.dat"};
  const char* argv[6];
  for (int i = 0; i < 6; ++i) argv[i] = args[i].c_str();
  ASSERT_EQ(0, ArchiveToolMain(6, argv));
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(Out() + L"plain.dat"));
}

TEST_F(ArchiveToolTest, OverLongPathsAreRefusedNotCut) {
  const std::wstring folder = Out() + std::wstring(240, L'd');
  const Outcome outcome = Extract(Package(L"lzma.7z"), folder, L"plain.dat");
  EXPECT_NE(0, outcome.result);
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), outcome.lastError);
  EXPECT_TRUE(FolderEntries(Out()).empty());
}

TEST(ArchiveToolArguments, RefusesAnythingButTheExtractCommand) {
  const std::vector<std::vector<const wchar_t*>> cases = {
      {L"DELETED"},
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!"},
      {L"DELETED", L"x", L"a.7z", L"-oC:\\x", L"-ir!a.dat"},
      {L"DELETED", L"e", L"a.7z", L"-ir!a.dat"},
      {L"DELETED", L"e", L"a.7z", L"-o", L"-ir!a.dat"},
      {L"DELETED", L"e", L"a.7z", L"b.7z", L"-oC:\\x", L"-ir!a.dat"},
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!sub\\a.dat"},
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!../a.dat"},
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!..", },
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!nul"},
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!a.dat:s"},
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!a.dat", L"-ir!b.dat"},
      {L"DELETED", L"e", L"a.7z", L"-oC:\\x", L"-ir!a.dat", L"-y"},
  };
  for (const auto& argv : cases) {
    SetLastError(0);
    EXPECT_EQ(kArchiveToolCommandLineError, ArchiveToolMain(static_cast<int>(argv.size()), argv.data()))
        << argv.size() << " arguments, last " << testing::PrintToString(std::wstring(argv.back()));
    EXPECT_NE(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
  }
}

}  // namespace
