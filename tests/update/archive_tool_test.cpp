// The archive tool on packages that run_with_packages.sh makes with 7zz just
// before the test runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive_tool.h"
#include "capped_allocator.h"
#include "file_bytes.h"
#include "host_path.h"
#include "host_program.h"
#include "md5.h"
#include "temp_dir.h"

namespace {

// Runs the archive tool inside the test process and compares what lands on disk with the files the
// packages were made from. UPDATE_TEST_PACKAGES names the package folder; its value is joined
// straight to file names, so it has to end in a separator, and when it is unset the fixture skips
// its tests. Extractions mostly go through Extract, which builds the command line, calls the tool
// and saves its last error at once. The large-package suite packs its own archives once on the
// host, then watches memory peaks and writer calls. Two plain tests check the capped allocator and
// the argument parser without packages.
std::wstring PackageFolder() {
  const wchar_t* folder = _wgetenv(L"UPDATE_TEST_PACKAGES");
  return folder ? folder : L"";
}

// The last error is kept beside the result because the next Windows call, even one made by an
// assertion's file reading, could overwrite it.
struct Outcome {
  int result;
  DWORD lastError;
};

// Calls the tool as a command line would, with the program name in place 0. By default it uses the
// real writer and an empty digest, which the digest test expects to mean that no check is wanted.
Outcome Extract(const std::wstring& archive, const std::wstring& folder, const std::wstring& name,
                ArchiveWriteFn write = WriteWholeBuffer, const std::wstring& expectedMd5 = std::wstring()) {
  // The strings must outlive the call, since argv only points into them. Work folder and output
  // folder are the same, so a leftover temporary file would show up in the tests' folder listings.
  const std::wstring args[] = {L"DELETED", L"e", archive, L"-w" + folder, L"-o" + folder, L"-ir!" + name};
  const wchar_t* argv[6];
  for (int i = 0; i < 6; ++i) argv[i] = args[i].c_str();
  // Cleared first, so that a nonzero code afterwards was set during this call and is not left over
  // from an earlier one.
  SetLastError(0);
  const int result = RunArchiveTool(6, argv, write, expectedMd5);
  return {result, GetLastError()};
}

// The size is narrowed to 32 bits, so the input has to stay below 4 GiB. The result is hex text,
// 32 characters for an MD5.
std::wstring Md5Of(const std::string& bytes) {
  CMD5 md5;
  md5.Update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return md5.HexDigest();
}

std::wstring UpperCase(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

// googletest builds a new fixture object for each test, so each one starts with its own output
// folder and shares only the package folder, which the tests here read from.
class ArchiveToolTest : public testing::Test {
 protected:
  void SetUp() override {
    packages_ = PackageFolder();
    // GTEST_SKIP returns from this function only. The test body is then not run, but a derived
    // SetUp goes on and has to ask IsSkipped() itself.
    if (packages_.empty()) GTEST_SKIP() << "run through run_with_packages.sh";
  }
  std::wstring Package(const std::wstring& name) const { return packages_ + name; }
  std::string Original(const std::wstring& name) const { return ReadFileBytes(packages_ + L"originals\\" + name); }
  std::wstring Out() const { return out_.path(); }

  std::wstring packages_;
  // Its path ends in a separator: the tests append file names to Out() directly.
  TempDir out_{L"unpack"};
};

TEST_F(ArchiveToolTest, UnpacksEachCoderChain) {
  const struct {
    const wchar_t* package;
    const wchar_t* name;
  } cases[] = {
      {L"lzma.7z", L"plain.dat"},   {L"lzma2.7z", L"plain.dat"}, {L"bcj.7z", L"game.exe"},
      {L"bcj2.7z", L"game.exe"},    {L"empty.7z", L"empty.dat"}, {L"ppmd.7z", L"plain.dat"},
      {L"header.7z", L"plain.dat"},
  };
  // All seven packages unpack into one folder. plain.dat comes out four times and game.exe twice,
  // so the later rounds also replace an existing target, and three names remain at the end.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.package)));
    const Outcome outcome = Extract(Package(c.package), Out(), c.name);
    ASSERT_EQ(0, outcome.result) << "last error " << outcome.lastError;
    // Compared with == inside EXPECT_TRUE, so that a mismatch does not print two whole binary
    // files into the log.
    EXPECT_TRUE(Original(c.name) == ReadFileBytes(Out() + c.name));
    // Matters for empty.dat, where equal contents alone would not show that a file was created.
    EXPECT_TRUE(FileExists(Out() + c.name));
  }
  // No temporary file is left behind.
  std::vector<std::wstring> entries = FolderEntries(Out());
  // Sorted because the order in which a folder is listed is not part of what is tested.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ((std::vector<std::wstring>{L"empty.dat", L"game.exe", L"plain.dat"}), entries);
}

// Packages whose header declares far more memory than their file needs (made
// by make_hostile_packages.py from the plain packages above): the reader and
// the decoders would take it from the system before noticing anything wrong.
TEST_F(ArchiveToolTest, HeadersThatAskForMoreThanTheMemoryCapAreRefused) {
  const struct {
    const wchar_t* package;
    const wchar_t* name;
  } cases[] = {
      {L"header-600m.7z", L"plain.dat"},  // the packed header claims 600 MiB
      {L"ppmd-1g.7z", L"plain.dat"},      // a PPMd model of 1 GiB
      {L"ppmd-4g.7z", L"plain.dat"},      // a PPMd model of almost 4 GiB
      {L"bcj2-1g.7z", L"game.exe"},       // a BCJ2 side stream of 1 GiB
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.package)));
    // An older file stands at the target, so the checks below can tell a refusal that left it
    // alone from one that emptied, replaced or deleted it.
    ASSERT_TRUE(WriteFileBytes(Out() + c.name, "installed before"));
    const Outcome outcome = Extract(Package(c.package), Out(), c.name);
    EXPECT_EQ(kArchiveToolOutOfMemory, outcome.result);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), outcome.lastError);
    EXPECT_TRUE("installed before" == ReadFileBytes(Out() + c.name));
    EXPECT_EQ(std::vector<std::wstring>{c.name}, FolderEntries(Out()));
    // The last case uses another name, and the listing above expects exactly one entry. Without
    // this, plain.dat would still lie beside game.exe.
    DeleteFileW((Out() + c.name).c_str());
  }
}

TEST_F(ArchiveToolTest, FileInSubfolderGoesToTheOutputFolderItself) {
  // The same entry is requested as y.dat in TenExtractionsAtOnce, so matching has to ignore case
  // while the written file keeps the spelling of the request.
  const Outcome outcome = Extract(Package(L"subfolder.7z"), Out(), L"Y.DAT");
  ASSERT_EQ(0, outcome.result) << outcome.lastError;
  // Written under the requested name, never under the stored path, and the
  // package's other file stays in the package.
  EXPECT_EQ(std::vector<std::wstring>{L"Y.DAT"}, FolderEntries(Out()));
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(Out() + L"Y.DAT"));
}

TEST_F(ArchiveToolTest, OutputFolderWithoutTrailingSeparatorIsCreated) {
  // Neither "new" nor "deeper" exists, so the tool has to create both levels and supply the
  // separator before the file name.
  const std::wstring folder = Out() + L"new\\deeper";
  const Outcome outcome = Extract(Package(L"lzma.7z"), folder, L"plain.dat");
  ASSERT_EQ(0, outcome.result) << outcome.lastError;
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(folder + L"\\plain.dat"));
}

TEST_F(ArchiveToolTest, AnOutputFolderEndingInABlankIsNotItsTrimmedNamesake) {
  ASSERT_TRUE(CreateDirectoryW((Out() + L"data").c_str(), nullptr));
  // Win32 drops a blank at the end of a path's last part. Creating this path level by level with
  // plain calls would therefore take "data " for the existing "data" and put "deeper" in there,
  // which the last check rules out.
  const std::wstring folder = Out() + L"data \\deeper";
  const Outcome outcome = Extract(Package(L"lzma.7z"), folder, L"plain.dat");
  ASSERT_EQ(0, outcome.result) << outcome.lastError;
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(folder + L"\\plain.dat"));
  EXPECT_EQ(std::vector<std::wstring>{}, FolderEntries(Out() + L"data\\"));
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
  // Checked once after all four misses: a failed lookup must not leave even an empty file.
  EXPECT_TRUE(FolderEntries(Out()).empty());
}

TEST_F(ArchiveToolTest, DamagedPackagesNeverTouchTheTarget) {
  // One byte changed, the end missing, no such file, and a file that is not an archive at all.
  for (const wchar_t* package : {L"flipped.7z", L"truncated.7z", L"missing.7z", L"originals\\plain.dat"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(package)));
    ASSERT_TRUE(WriteFileBytes(Out() + L"plain.dat", "installed before"));
    const Outcome outcome = Extract(Package(package), Out(), L"plain.dat");
    EXPECT_NE(0, outcome.result);
    // The code must be set, yet must not be ERROR_DISK_FULL, the value the tool reports for a full
    // disk. A damaged package has to stay distinguishable from that.
    EXPECT_NE(0u, outcome.lastError);
    EXPECT_NE(static_cast<DWORD>(ERROR_DISK_FULL), outcome.lastError);
    EXPECT_EQ("installed before", ReadFileBytes(Out() + L"plain.dat"));
    EXPECT_EQ(std::vector<std::wstring>{L"plain.dat"}, FolderEntries(Out()));
  }
}

TEST_F(ArchiveToolTest, NonAsciiPathsSurvive) {
  // Package path, output folder and entry name all hold characters outside ASCII, so a narrowing
  // step in any of the three would break the run.
  const std::wstring folder = Out() + L"更新 Ünïcødé";
  const Outcome outcome = Extract(Package(L"更新包.7z"), folder, L"数据文件.dat");
  ASSERT_EQ(0, outcome.result) << outcome.lastError;
  EXPECT_TRUE(Original(L"数据文件.dat") == ReadFileBytes(folder + L"\\数据文件.dat"));
}

TEST_F(ArchiveToolTest, ReplacesAnInstalledReadOnlyFile) {
  ASSERT_TRUE(WriteFileBytes(Out() + L"plain.dat", "old"));
  // Windows refuses to overwrite or delete a file with this attribute, so the tool has to deal
  // with it before the new file can take its place.
  SetFileAttributesW((Out() + L"plain.dat").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(0, Extract(Package(L"lzma.7z"), Out(), L"plain.dat").result);
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(Out() + L"plain.dat"));
}

TEST_F(ArchiveToolTest, TenExtractionsAtOnce) {
  const wchar_t* const packages[] = {L"lzma.7z", L"lzma2.7z", L"bcj.7z", L"bcj2.7z", L"subfolder.7z"};
  const wchar_t* const names[] = {L"plain.dat", L"plain.dat", L"game.exe", L"game.exe", L"y.dat"};
  // Each thread writes just its own element, and join() comes before the elements are read, so no
  // lock is needed.
  Outcome outcomes[10] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < 10; ++i) {
    // The index is captured by value because the loop changes it while threads run. The last error
    // is kept per thread, so the code Extract saves belongs to its own extraction.
    threads.emplace_back([&, i] {
      // Runs i and i + 5 read the same package at the same time but write to separate folders. Run
      // 7, for example, takes game.exe from bcj.7z into folder "7".
      outcomes[i] = Extract(Package(packages[i % 5]), Out() + std::to_wstring(i), names[i % 5]);
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0, outcomes[i].result) << outcomes[i].lastError;
    // Runs 4 and 9 unpack y.dat, whose contents are those of plain.dat; there is no original under
    // its own name to compare with.
    const std::wstring original = i % 5 == 4 ? L"plain.dat" : names[i % 5];
    EXPECT_TRUE(Original(original) == ReadFileBytes(Out() + std::to_wstring(i) + L"\\" + names[i % 5]));
  }
}

// Writers that meet a full disk half-way through the file.
bool WriteHalfThenDiskFull(HANDLE file, const void* data, std::size_t size) {
  // Half of the data really reaches the file, so a partly written temporary file exists when the
  // failure is reported. The error is set after this write, which could otherwise change it.
  WriteWholeBuffer(file, data, size / 2);
  SetLastError(ERROR_DISK_FULL);
  return false;
}
bool WriteHalfThenHandleDiskFull(HANDLE file, const void* data, std::size_t size) {
  WriteWholeBuffer(file, data, size / 2);
  // Windows has two codes for a full disk, 39 here and 112 in the writer above. The test below
  // expects the tool to report 112 for both.
  SetLastError(ERROR_HANDLE_DISK_FULL);
  return false;
}

TEST_F(ArchiveToolTest, FullDiskReportsError112AndKeepsTheTarget) {
  for (ArchiveWriteFn write : {WriteHalfThenDiskFull, WriteHalfThenHandleDiskFull}) {
    // Written anew for each writer, so that the second round does not depend on how the first one
    // ended.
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
  // Casting character by character is right for ASCII only; any other character would be cut to
  // its low byte.
  for (wchar_t c : Out()) folder += static_cast<char>(c);
  for (wchar_t c : Package(L"lzma.7z")) archive += static_cast<char>(c);
  const std::string args[] = {"DELETED", "e", archive, "-w" + folder, "-o" + folder, "-ir!plain.dat"};
  const char* argv[6];
  for (int i = 0; i < 6; ++i) argv[i] = args[i].c_str();
  // Narrow pointers select the char overload here; the argument test at the end calls the wide
  // one.
  ASSERT_EQ(0, ArchiveToolMain(6, argv));
  EXPECT_TRUE(Original(L"plain.dat") == ReadFileBytes(Out() + L"plain.dat"));
}

TEST_F(ArchiveToolTest, OverLongPathsAreRefusedNotCut) {
  // 240 letters and "\plain.dat" already make 250 characters before the temporary folder's own
  // path is counted, which takes the target past MAX_PATH (260). The folder name alone is below
  // the usual limit of 255 for one part, so it is the total length that fails.
  const std::wstring folder = Out() + std::wstring(240, L'd');
  const Outcome outcome = Extract(Package(L"lzma.7z"), folder, L"plain.dat");
  EXPECT_NE(0, outcome.result);
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), outcome.lastError);
  EXPECT_TRUE(FolderEntries(Out()).empty());
}

TEST_F(ArchiveToolTest, AFolderWhereTheTargetFitsButTheTemporaryNameWouldNotIsServed) {
  // The target is 249 characters; "~", 24 digits and ".tmp" in its folder
  // would be 269.
  const std::wstring folder = Out() + std::wstring(239 - Out().size(), L'd');
  // These two checks pin the case down: 239 + 1 + 9 = 249 fits below MAX_PATH, while 239 + 1 + 29
  // = 269 does not. If either stopped holding, the test would pass without testing anything.
  ASSERT_LT(folder.size() + 1 + wcslen(L"plain.dat"), static_cast<std::size_t>(MAX_PATH));
  ASSERT_GE(folder.size() + 1 + 29, static_cast<std::size_t>(MAX_PATH));
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // One package is streamed and the other decoded whole, so both ways of writing the target meet
  // the long folder.
  for (const wchar_t* package : {L"lzma.7z", L"bcj2.7z"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(package)));
    const std::wstring name = std::wstring(package) == L"lzma.7z" ? L"plain.dat" : L"game.exe";
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + name, "installed before"));
    const Outcome outcome = Extract(Package(package), folder, name);
    ASSERT_EQ(0, outcome.result) << outcome.lastError;
    EXPECT_TRUE(Original(name) == ReadFileBytes(folder + L"\\" + name));
  }
  // Nothing but the two targets is left beside them.
  std::vector<std::wstring> left = FolderEntries(folder + L"\\");
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::wstring>{L"game.exe", L"plain.dat"}), left);
}

TEST_F(ArchiveToolTest, AFileWithoutTheExpectedDigestNeverReplacesTheTarget) {
  const std::string plain = Original(L"plain.dat");
  // The digest must match in any letter case but over its full length: 31 of the 32 right
  // characters are refused. An empty digest turns the check off, while a file without any bytes is
  // still checked against a digest that was given.
  const struct {
    const char* what;
    const wchar_t* package;  // streamed (LZMA) or decoded whole (BCJ2)
    const wchar_t* name;
    std::wstring digest;
    bool installed;
  } cases[] = {
      {"listed digest", L"lzma.7z", L"plain.dat", Md5Of(plain), true},
      {"listed digest in upper case", L"lzma.7z", L"plain.dat", UpperCase(Md5Of(plain)), true},
      {"no digest given", L"lzma.7z", L"plain.dat", L"", true},
      {"another file's digest", L"lzma.7z", L"plain.dat", Md5Of("installed before"), false},
      {"a digest cut short", L"lzma.7z", L"plain.dat", Md5Of(plain).substr(0, 31), false},
      {"another digest, whole-folder decoding", L"bcj2.7z", L"game.exe", Md5Of(plain), false},
      {"an empty file and another digest", L"empty.7z", L"empty.dat", Md5Of(plain), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring folder = Out() + L"d\\";
    // Clears what the round before left, so the closing listing sees this round's files only.
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + c.name, "installed before"));
    const Outcome outcome = Extract(Package(c.package), folder, c.name, WriteWholeBuffer, c.digest);
    if (c.installed) {
      EXPECT_EQ(0, outcome.result) << outcome.lastError;
      EXPECT_TRUE(Original(c.name) == ReadFileBytes(folder + c.name));
    } else {
      EXPECT_EQ(kArchiveToolFatalError, outcome.result);
      // A mismatch has its own last-error code, which tells a wrong file apart from a damaged
      // package or a full disk.
      EXPECT_EQ(kArchiveToolDigestMismatch, outcome.lastError);
      EXPECT_EQ("installed before", ReadFileBytes(folder + c.name));
    }
    // No temporary file is left either way.
    EXPECT_EQ(std::vector<std::wstring>{c.name}, FolderEntries(folder));
  }
}

// Large packages, made once for the suite: the test writes the originals and
// has the host's 7zz pack them. A host program's exit code does not reach a
// Windows program, so the command leaves its exit status in a file named last.
class LargePackageTest : public ArchiveToolTest {
 protected:
  // 96 MiB, or 1536 blocks of 64 KiB: far above the 32 MiB by which the memory tests let the
  // process grow.
  static constexpr std::uint32_t kLargeSize = 96u << 20;

  // Runs once before the suite's first test. Failures are not reported from here: ready_ stays
  // false and SetUp turns that into a failure of each test. Without a package folder folder_ stays
  // null, and the tests are skipped.
  static void SetUpTestSuite() {
    const std::wstring packages = PackageFolder();
    if (packages.empty()) return;
    folder_ = new std::wstring(packages + L"large\\");
    CreateDirectoryW(folder_->c_str(), nullptr);
    if (!WriteLargeData(*folder_ + L"large.dat") || !WriteMachineCode(*folder_ + L"large.exe")) return;
    // The steps are joined by &&, so the first one that fails ends the chain and its status makes
    // ready_ false.
    ready_ = RunHostCommand(
        *folder_,
        "a() { 7zz a -bd -bso0 -bsp0 -mx1 \"$@\"; } && "
        "a -m0=LZMA:d=16m lzma.7z large.dat && a -m0=LZMA2:d=16m lzma2.7z large.dat && "
        "a -m0=BCJ -m1=LZMA bcj-lzma.7z large.exe && a -m0=BCJ -m1=LZMA2 bcj-lzma2.7z large.exe && "
        // A chain that is decoded whole, larger than one extraction may hold
        // in memory; its source is sparse, so only the package takes room.
        "truncate -s 257M zeros.bin && a -m0=Delta:4 -m1=LZMA2 delta.7z zeros.bin && rm zeros.bin");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    ArchiveToolTest::SetUp();
    // The base class may have skipped the test. Without this check the assertion below would turn
    // the skip into a failure, as ready_ is false then too.
    if (IsSkipped()) return;
    ASSERT_TRUE(ready_) << "7zz could not make the large packages";
  }
  // folder_ must be set, which holds in a test body because SetUp has let it run.
  static std::wstring Large(const std::wstring& name) { return *folder_ + name; }

  // 96 MiB of text that repeats in 64 KiB blocks, each with its own number:
  // it packs small and fast yet every block differs.
  static bool WriteLargeData(const std::wstring& path) {
    // A fixed seed gives the same file on every run.
    std::mt19937 random(96);
    std::string block;
    while (block.size() < 65536) {
      const int length = 2 + static_cast<int>(random() % 8);
      for (int i = 0; i < length; ++i) block += static_cast<char>('a' + random() % 16);
      block += ' ';
    }
    // The last word can overshoot by a few characters; the block has to be exactly 64 KiB for the
    // offsets to add up to kLargeSize.
    block.resize(65536);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    for (std::uint32_t offset = 0; written && offset < kLargeSize; offset += 65536) {
      char number[16];
      // Eight digits replace eight characters, so the block keeps its length. Offset 131072 gives
      // "00000002", and the last block is "00001535".
      std::snprintf(number, sizeof(number), "%08u", static_cast<unsigned>(offset / 65536));
      block.replace(0, 8, number);
      written = WriteWholeBuffer(file, block.data(), block.size());
    }
    // CloseHandle comes first in the expression, so the file is closed even when a write has
    // failed.
    return CloseHandle(file) && written;
  }

  // About 6 MiB of x86-looking code: relative calls and jumps, whose targets
  // the branch filter rewrites, between fillers of uneven length, so that
  // instructions straddle every chunk boundary of the decoder.
  static bool WriteMachineCode(const std::wstring& path) {
    std::mt19937 random(86);
    std::string code = "MZ" + std::string(62, '\0');
    while (code.size() < (6u << 20)) {
      // E8 is a near call and E9 a near jump on x86, each followed by a 32-bit displacement. About
      // one in three is a jump.
      code += static_cast<char>(random() % 3 == 0 ? 0xE9 : 0xE8);
      // Below 4 MiB, so the top byte is 0. The x86 branch filter converts only displacements whose
      // top byte is 00 or FF, so larger random values would mostly pass through unchanged.
      const std::uint32_t target = random() % (1u << 22);
      // Lowest byte first, as x86 stores it: 0x123456 becomes 56 34 12 00.
      for (int i = 0; i < 4; ++i) code += static_cast<char>(target >> (8 * i));
      const int filler = static_cast<int>(random() % 11);
      for (int i = 0; i < filler; ++i) code += "\x55\x8B\xEC\x90\x0F\x85\x33\xC0"[random() % 8];
    }
    return WriteFileBytes(path, code);
  }

  static bool RunHostCommand(const std::wstring& folder, const std::string& command) {
    const std::string hostFolder = HostPath(folder);
    if (hostFolder.empty()) return false;
    // The braces make $? the status of the whole command. It is written to last.tmp and then
    // renamed, so that whoever waits for "last" never finds it half written. The folder stands in
    // single quotes and must not contain one.
    const std::string line = "Z:\\bin\\sh -c \"cd '" + hostFolder + "' && { " + command +
                             "; }; echo $? >last.tmp && mv last.tmp last\"";
    const bool ended = RunOnHost(std::wstring(line.begin(), line.end()),
                                 [&] { return FileExists(folder + L"last"); }, 60000);
    // echo ends its output with a line feed, so success reads "0\n".
    return ended && ReadFileBytes(folder + L"last") == "0\n";
  }

  static std::wstring* folder_;
  static bool ready_;
};
std::wstring* LargePackageTest::folder_ = nullptr;
bool LargePackageTest::ready_ = false;

// Whether two files hold the same bytes, read a megabyte at a time.
bool SameFileBytes(const std::wstring& a, const std::wstring& b) {
  HANDLE files[2] = {CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
                     CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
  // If either file did not open, the loop is skipped and the result is false, but a handle that
  // did open is still closed below.
  bool same = files[0] != INVALID_HANDLE_VALUE && files[1] != INVALID_HANDLE_VALUE;
  std::vector<char> buffers[2] = {std::vector<char>(1 << 20), std::vector<char>(1 << 20)};
  while (same) {
    DWORD got[2] = {};
    for (int i = 0; i < 2; ++i) {
      // A count no read can return, as a read asks for 1 MiB at most, so it marks failure.
      if (!ReadFile(files[i], buffers[i].data(), 1 << 20, &got[i], nullptr)) got[i] = 0xFFFFFFFF;
    }
    // The counts are compared before the bytes, which catches files of different length and keeps
    // the failure mark from being used as a buffer offset. The mark needs its own test because two
    // failed reads would have equal counts.
    same = got[0] == got[1] && got[0] != 0xFFFFFFFF &&
           std::equal(buffers[0].begin(), buffers[0].begin() + got[0], buffers[1].begin());
    // Both files ended together. A 96 MiB pair takes 96 full rounds and a 97th that reads nothing.
    if (got[0] == 0) break;
  }
  for (HANDLE file : files) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  return same;
}

// cb has to hold the structure's size before the call. The K32 name is exported by kernel32
// itself, so psapi.lib need not be linked.
PROCESS_MEMORY_COUNTERS MemoryCounters() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters;
}

TEST_F(LargePackageTest, LargeFileUnpacksWithinBoundedMemory) {
  for (const wchar_t* package : {L"lzma.7z", L"lzma2.7z"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(package)));
    // Peaks never fall while the process lives, so the difference between the two readings is
    // growth caused by the extraction in between.
    const PROCESS_MEMORY_COUNTERS before = MemoryCounters();
    const Outcome outcome = Extract(Large(package), Out(), L"large.dat");
    const PROCESS_MEMORY_COUNTERS after = MemoryCounters();
    ASSERT_EQ(0, outcome.result) << "last error " << outcome.lastError;
    // Wine reports the current private bytes as their peak, but its peak
    // working set is a true high-water mark; Windows keeps both.
    EXPECT_LT(after.PeakPagefileUsage, before.PeakPagefileUsage + (32u << 20));
    EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + (32u << 20));
    // Compared piece by piece: loading two 96 MiB files would raise the process's peak and hide
    // what the next package's extraction uses.
    EXPECT_TRUE(SameFileBytes(Large(L"large.dat"), Out() + L"large.dat"));
    EXPECT_EQ(std::vector<std::wstring>{L"large.dat"}, FolderEntries(Out()));
  }
}

TEST_F(LargePackageTest, WholeFolderDecodingRefusesMoreThanTheMemoryCap) {
  const PROCESS_MEMORY_COUNTERS before = MemoryCounters();
  const Outcome outcome = Extract(Large(L"delta.7z"), Out(), L"zeros.bin");
  const PROCESS_MEMORY_COUNTERS after = MemoryCounters();
  EXPECT_EQ(kArchiveToolOutOfMemory, outcome.result);
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), outcome.lastError);
  // The output would be 257 MiB, so the refusal has to come before memory on that scale is
  // touched.
  EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + (32u << 20));
  EXPECT_TRUE(FolderEntries(Out()).empty());
}

// Counts the writer's calls on this thread, to see the file arrive in pieces.
thread_local int t_writes = 0;
bool CountingWrite(HANDLE file, const void* data, std::size_t size) {
  // The counter is per thread, so it sees only writes made on the thread that called the tool.
  // Tests reset it before each extraction they count.
  ++t_writes;
  return WriteWholeBuffer(file, data, size);
}

TEST_F(LargePackageTest, BranchFilteredCodeStreamsAcrossChunks) {
  for (const wchar_t* package : {L"bcj-lzma.7z", L"bcj-lzma2.7z"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(package)));
    t_writes = 0;
    const Outcome outcome = Extract(Large(package), Out(), L"large.exe", CountingWrite);
    ASSERT_EQ(0, outcome.result) << "last error " << outcome.lastError;
    // The file is about 6 MiB, so six calls mean pieces of roughly 1 MiB or less on average; a
    // file decoded whole and written at once would count 1.
    EXPECT_GE(t_writes, 6);
    EXPECT_TRUE(SameFileBytes(Large(L"large.exe"), Out() + L"large.exe"));
  }
}

TEST_F(LargePackageTest, DamageLateInALargePackageKeepsTheOldTarget) {
  // A byte flipped near the end of the packed stream: most of the file has
  // been written to the temporary file when the damage shows.
  std::string bytes = ReadFileBytes(Large(L"lzma.7z"));
  ASSERT_GT(bytes.size(), 4096u);
  // The first 32 bytes are the 7z signature header. The byte lies 200 before the 90 % mark of the
  // rest: in a package of 100032 bytes that is 32 + 90000 - 200 = 89832. This stays clear of the
  // end, where the format keeps its main header. XOR with a nonzero value is sure to change the
  // byte.
  bytes[32 + (bytes.size() - 32) * 9 / 10 - 200] ^= 0x21;
  ASSERT_TRUE(WriteFileBytes(Out() + L"damaged.7z", bytes));
  // A folder of its own, since the damaged package already lies in Out() and would appear in the
  // listing.
  const std::wstring folder = Out() + L"installed\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteFileBytes(folder + L"large.dat", "installed before"));
  t_writes = 0;
  const Outcome outcome = Extract(Out() + L"damaged.7z", folder, L"large.dat", CountingWrite);
  EXPECT_NE(0, outcome.result);
  EXPECT_NE(0u, outcome.lastError);
  EXPECT_NE(static_cast<DWORD>(ERROR_DISK_FULL), outcome.lastError);
  // Shows that output had begun before the damage was noticed, unlike a package refused at the
  // start.
  EXPECT_GT(t_writes, 1);
  EXPECT_EQ("installed before", ReadFileBytes(folder + L"large.dat"));
  EXPECT_EQ(std::vector<std::wstring>{L"large.dat"}, FolderEntries(folder));
}

TEST(CappedAllocator, CountsTheLiveBytesOfOneCallAndRefusesPastTheCap) {
  CappedAllocator memory(1000);
  ISzAllocPtr alloc = memory.get();
  void* first = ISzAlloc_Alloc(alloc, 600);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(600u, memory.liveBytes());
  std::memset(first, 0x5A, 600);  // the whole block is the caller's
  // 600 + 401 = 1001 is one byte over the cap. The refusal must leave the count at 600, or the 400
  // bytes requested next would not fit.
  EXPECT_EQ(nullptr, ISzAlloc_Alloc(alloc, 401));
  EXPECT_TRUE(memory.refused());
  EXPECT_EQ(600u, memory.liveBytes());
  void* second = ISzAlloc_Alloc(alloc, 400);  // exactly up to the cap
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(1000u, memory.liveBytes());
  // The call passes no size, so the allocator has to know by itself that this block counted 600
  // bytes: 1000 - 600 = 400.
  ISzAlloc_Free(alloc, first);
  EXPECT_EQ(400u, memory.liveBytes());
  // Freeing null must be accepted and change nothing.
  ISzAlloc_Free(alloc, nullptr);
  ISzAlloc_Free(alloc, second);
  EXPECT_EQ(0u, memory.liveBytes());
  // Sizes that would wrap the count around are refused too.
  EXPECT_EQ(nullptr, ISzAlloc_Alloc(alloc, SIZE_MAX));
  // A request for no bytes yields null and adds nothing to the count.
  EXPECT_EQ(nullptr, ISzAlloc_Alloc(alloc, 0));
  EXPECT_EQ(0u, memory.liveBytes());

  CappedAllocator fresh(1000);
  EXPECT_FALSE(fresh.refused());
}

TEST(ArchiveToolArguments, RefusesAnythingButTheExtractCommand) {
  // Among the rejected lines are a missing or empty folder or name, a second archive or name,
  // another command and an unlisted switch. Names that could lead out of the output folder or away
  // from a plain file are rejected as well: separators, "..", the device name nul, and a colon,
  // which would select an alternate stream.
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
    // A caller that looks only at the last error must not take a wrong command line for a full
    // disk.
    EXPECT_NE(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
  }
}

}  // namespace
