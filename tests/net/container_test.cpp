// Download sinks: exact bytes at the sizes where buffers grow, the text view,
// folder creation, no truncation, and refusals that must reach the download.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "fault_http_server.h"
#include "file_bytes.h"
#include "file_container.h"
#include "memory_container.h"
#include "temp_dir.h"

namespace {

// Writes bytes in blocks of at most 4096, as the download does.
template <class Sink>
void WriteInBlocks(Sink& sink, const std::string& bytes) {
  // A size of 0 never enters the loop, so the sink gets no Write call at all; 4097 bytes arrive as
  // one block of 4096 and one of 1.
  for (std::size_t at = 0; at < bytes.size(); at += 4096) {
    const std::size_t count = std::min<std::size_t>(4096, bytes.size() - at);
    // A failed ASSERT in a helper returns from the helper alone, not from the test that called it,
    // so the callers' own size and content checks still run afterwards.
    ASSERT_TRUE(sink.Write(bytes.data() + at, std::int32_t(count)));
  }
}

// Empty, a single byte, both sides of one 4096-byte block, and both sides of 1 MiB. The last size
// takes 257 writes, 256 full blocks and a final one of a single byte.
const std::size_t kSizes[] = {0, 1, 4095, 4096, 4097, 64 * 1024, 1024 * 1024, 1024 * 1024 + 1};

}  // namespace

TEST(MemoryContainer, KeepsExactBytesFollowedByZeroAtEverySize) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    MemoryContainer sink;
    const std::string bytes = PatternBytes(size, std::uint32_t(size));
    WriteInBlocks(sink, bytes);
    ASSERT_EQ(sink.GetDataSize(), std::int64_t(size));
    // The explicit length makes the comparison run through any zero byte in the pattern, where a
    // C-string comparison would stop.
    EXPECT_EQ(std::string(sink.GetData(), size), bytes);
    // Reads one past the stored bytes: the sink must keep a terminator that GetDataSize does not
    // count, even at size 0 and when the data exactly fills a block.
    EXPECT_EQ(sink.GetData()[size], '\0');
  }
}

TEST(MemoryContainer, TextViewEndsAtFirstZeroAndAfterExactlyOneMebibyte) {
  MemoryContainer exact;
  const std::string letters(1024 * 1024, 'a');
  WriteInBlocks(exact, letters);
  const wchar_t* text = exact.GetText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::wcslen(text), letters.size());
  EXPECT_EQ(exact.GetSize(), std::int64_t(letters.size()));

  MemoryContainer withZero;
  // The length 14 covers "version" (7), the embedded zero and "hidden" (6); without it the string
  // would end at the zero.
  const std::string bytes("version\0hidden", 14);
  ASSERT_TRUE(withZero.Write(bytes.data(), std::int32_t(bytes.size())));
  // The callers turn the bytes into text with WriteText on the sink's own data.
  withZero.WriteText(withZero.GetData(), 0);
  // The word appears twice because two steps append it: WriteText copied the bytes up to the zero,
  // then GetText added the byte buffer's own text. GetText is therefore not a plain read.
  EXPECT_STREQ(withZero.GetText(), L"versionversion");
}

TEST(MemoryContainer, WriteTextGrowsAndKeepsEarlierText) {
  MemoryContainer sink;
  const std::string first(1500, 'x');
  const std::string second(3000, 'y');
  // A length of 0 stands for the whole terminated string, as the 1500 and 3000 characters expected
  // below show.
  sink.WriteText(first.c_str(), 0);
  sink.WriteText(second.c_str(), 0);
  const wchar_t* text = sink.GetText();  // appends the (empty) byte buffer
  EXPECT_EQ(std::wstring(text), std::wstring(1500, L'x') + std::wstring(3000, L'y'));
}

TEST(MemoryContainer, WriteAfterCloseStartsAFreshBuffer) {
  MemoryContainer sink;
  ASSERT_TRUE(sink.Write("abc", 3));
  sink.Close();
  // Null after Close, unlike a sink that was just created, whose data pointer is set even without
  // bytes.
  EXPECT_EQ(sink.GetData(), nullptr);
  EXPECT_EQ(sink.GetDataSize(), 0);
  ASSERT_TRUE(sink.Write("de", 2));
  // Comparing three bytes covers the terminator too: a leftover from the first buffer would show
  // up as "dec".
  EXPECT_EQ(std::string(sink.GetData(), 3), std::string("de\0", 3));
}

TEST(MemoryContainer, SeekToBeginForgetsTheBytesSoARestartIsClean) {
  MemoryContainer sink;
  ASSERT_TRUE(sink.Write("stale-data", 10));
  EXPECT_EQ(sink.SeekToBegin(), 0);
  ASSERT_TRUE(sink.Write("new", 3));
  EXPECT_EQ(sink.GetDataSize(), 3);
  // Rewinding without dropping the old bytes would leave "newle-data" here.
  EXPECT_STREQ(sink.GetData(), "new");
}

TEST(MemoryContainer, RefusesToGrowPastItsCapAndKeepsWhatItHas) {
  MemoryContainer sink;
  const std::string block(4 * 1024 * 1024, 'z');
  std::uint32_t stored = 0;
  // The strict comparison stops one block early even when that block would land exactly on the
  // cap, so the write after the loop reaches or passes the cap and must be refused.
  while (stored + block.size() < kMemoryContainerMaxBytes) {
    ASSERT_TRUE(sink.Write(block.data(), std::int32_t(block.size())));
    stored += std::uint32_t(block.size());
  }
  // Cleared first, so the code read below can only have been set after this point, by the refused
  // write.
  SetLastError(0);
  EXPECT_FALSE(sink.Write(block.data(), std::int32_t(block.size())));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  // A refused write is all or nothing: no part of the 4 MiB block may be stored.
  EXPECT_EQ(sink.GetDataSize(), std::int64_t(stored));
  // A write that still fits below the cap goes on working.
  EXPECT_TRUE(sink.Write("x", 1));
}

TEST(Container, SetPositionChangesNothingInEitherSink) {
  TempDir dir;
  MemoryContainer memory;
  FileContainer file(dir / L"f.bin");
  ASSERT_TRUE(memory.Write("ab", 2));
  ASSERT_TRUE(file.Write("ab", 2));
  // The call reports 0 and moves nothing. If the file sink honoured it, the "c" below would land
  // at offset 12345 and not right behind "ab".
  EXPECT_EQ(memory.SetPosition(12345), 0);
  EXPECT_EQ(file.SetPosition(12345), 0);
  ASSERT_TRUE(memory.Write("c", 1));
  ASSERT_TRUE(file.Write("c", 1));
  file.Close();
  EXPECT_STREQ(memory.GetData(), "abc");
  EXPECT_EQ(ReadFileBytes(dir / L"f.bin"), "abc");
}

TEST(FileContainer, KeepsExactBytesAtEverySize) {
  TempDir dir;
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const std::wstring path = dir / (L"s" + std::to_wstring(size) + L".bin");
    const std::string bytes = PatternBytes(size, std::uint32_t(size) + 7);
    {
      // The inner scope destroys the sink before the file is read back by its path.
      FileContainer sink(path);
      WriteInBlocks(sink, bytes);
      EXPECT_EQ(sink.GetSize(), std::int64_t(size));
      // A file sink offers no view in memory: the size of its data is 0 and both pointers are
      // null, while GetSize reports the bytes in the file.
      EXPECT_EQ(sink.GetDataSize(), 0);
      EXPECT_EQ(sink.GetData(), nullptr);
      EXPECT_EQ(sink.GetText(), nullptr);
    }
    EXPECT_EQ(ReadFileBytes(path), bytes);
  }
}

TEST(FileContainer, CreatesMissingFoldersAndTurnsSlashesIntoBackslashes) {
  TempDir dir;
  const std::wstring path = dir.path() + L"one\\two/three\\file.txt";
  FileContainer sink(path);
  ASSERT_TRUE(sink.isOpen());
  EXPECT_EQ(sink.path(), dir.path() + L"one\\two\\three\\file.txt");
  EXPECT_TRUE(sink.Write("hi", 2));
  sink.Close();
  const DWORD attributes = GetFileAttributesW((dir.path() + L"one\\two\\three").c_str());
  // Must come before the bit test: INVALID_FILE_ATTRIBUTES has every bit set, so a missing folder
  // would pass as a directory.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(ReadFileBytes(dir.path() + L"one\\two\\three\\file.txt"), "hi");
}

// Folders "a " and "a" are two folders: a file under the one must never land
// in the other, whichever exists first.
TEST(FileContainer, AFolderNameEndingInABlankIsItsOwnFolder) {
  TempDir dir;
  {
    FileContainer plain(dir.path() + L"a\\f.bin");
    ASSERT_TRUE(plain.Write("plain", 5));
  }
  // Ordinary Win32 path handling drops a blank at the end of a path, so creating the folder by its
  // plain name would yield "a" and this write would overwrite "plain".
  FileContainer blank(dir.path() + L"a \\f.bin");
  ASSERT_TRUE(blank.isOpen());
  EXPECT_TRUE(blank.Write("blank", 5));
  blank.Close();
  EXPECT_EQ(ReadFileBytes(dir.path() + L"a\\f.bin"), "plain");
  EXPECT_EQ(ReadFileBytes(dir.path() + L"a \\f.bin"), "blank");
}

TEST(FileContainer, OpensWithoutTruncationAndSeeks) {
  TempDir dir;
  const std::wstring path = dir / L"old.bin";
  const std::string old = PatternBytes(100, 3);
  ASSERT_TRUE(WriteFileBytes(path, old));
  {
    FileContainer sink(path);
    ASSERT_TRUE(sink.Write("0123456789", 10));
    // Still 100 after writing 10 bytes: opening keeps the old content and writes replace it in
    // place.
    EXPECT_EQ(sink.GetSize(), 100);
    EXPECT_EQ(sink.Seek(50), 50);
    ASSERT_TRUE(sink.Write("AB", 2));
    EXPECT_EQ(sink.SeekToEnd(), 100);
    EXPECT_EQ(sink.SeekToBegin(), 0);
  }
  std::string expected = old;
  expected.replace(0, 10, "0123456789");
  expected.replace(50, 2, "AB");
  EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST(FileContainer, StartOverCutsTheFileSoNoEarlierByteStaysBehindTheNewData) {
  TempDir dir;
  const std::wstring path = dir / L"body.bin";
  {
    FileContainer sink(path);
    const std::string earlier = PatternBytes(12000, 4);
    WriteInBlocks(sink, earlier);
    // Opening and seeking never shorten the file, so a mere rewind would leave 11995 old bytes
    // behind the 5 new ones.
    ASSERT_TRUE(sink.StartOver());
    EXPECT_EQ(sink.GetSize(), 0);
    ASSERT_TRUE(sink.Write("again", 5));
  }
  EXPECT_EQ(ReadFileBytes(path), "again");

  // The path names a folder, so no file opens and StartOver has to report failure.
  FileContainer unopened(dir.path());
  EXPECT_FALSE(unopened.StartOver());
}

TEST(FileContainer, AFileThatDidNotOpenReportsEveryWriteAsFailed) {
  TempDir dir;
  // A folder stands where the file should be.
  ASSERT_TRUE(CreateDirectoryW((dir / L"taken").c_str(), nullptr));
  FileContainer sink(dir / L"taken");
  EXPECT_FALSE(sink.isOpen());
  EXPECT_FALSE(sink.Write("x", 1));
  EXPECT_FALSE(sink.WriteText("x", 1));
  // -1 tells a file that did not open from an empty one, which gives 0.
  EXPECT_EQ(sink.GetSize(), -1);
}

TEST(FileContainer, CreateNewOpensTheSamePath) {
  TempDir dir;
  FileContainer sink(dir / L"a\\b.bin");
  // The caller owns the returned object and deletes it through the base pointer. Both sinks have
  // the same file open at once here, so the first must not lock out the second.
  Container* copy = sink.CreateNew();
  ASSERT_TRUE(copy->Write("xy", 2));
  delete copy;
  sink.Close();
  EXPECT_EQ(ReadFileBytes(dir / L"a\\b.bin"), "xy");

  MemoryContainer memory;
  Container* fresh = memory.CreateNew();
  EXPECT_EQ(fresh->GetDataSize(), 0);
  EXPECT_NE(fresh->GetData(), nullptr);
  delete fresh;
}
