/*
 * Runs the settings encoder and decoder on real files: each codec test makes a fresh folder,
 * writes bytes into the player's file or the working copy, runs a conversion and compares whole
 * files. Encoding reads the working copy as text, XORs each byte with the key and writes the
 * result as text behind a 50-byte head; decoding reverses this. The paths are globals filled by
 * the SettingsFolder constructor, so the folder has to exist before a path is used or a codec
 * function called.
 */
#include "settings_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "settings_fixture.h"
#include "settings_text_stream.h"

namespace {

using namespace std::string_literals;

TEST(SettingsTextStream, ReadsCrLfAsLfAndStopsAtEndOfText) {
  EXPECT_EQ("a\nb\rc\r\n"s, TextModeRead("a\r\nb\rc\r\r\n"s));
  // The literal is split because a hex escape takes every hex digit that follows, and 'c' and 'd'
  // are hex digits.
  EXPECT_EQ("ab"s, TextModeRead("ab\x1A" "cd\r\n"s));
  EXPECT_EQ("x\r"s, TextModeRead("x\r"s));
  // Writing puts a CR before each LF whatever precedes it, so CR LF becomes CR CR LF, which reads
  // back as CR LF.
  EXPECT_EQ("a\r\nb\r\r\n"s, TextModeWrite("a\nb\r\n"s));
}

TEST(SettingsTextStream, MarkerLineIsTheMarkerFollowedByZeroOrEnd) {
  const struct {
    std::string delivered;
    bool marker;
  } cases[] = {
      {"ZULArchive"s, true},
      {"ZULArchive\0\0\0"s, true},
      {"ZULArchive\0garbage"s, true},
      {"ZULArchive\n"s, false},
      {"ZULArchiveX"s, false},
      {"ZULArchiv"s, false},
      {""s, false},
      {"[WinDrv.WindowsClient]\nZULArchive"s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delivered);
    EXPECT_EQ(c.marker, IsMarkerLine(c.delivered));
  }
  // The first line ends after the first LF or after 50 bytes.
  EXPECT_EQ(3u, FirstLineLength("ab\ncd"s));
  EXPECT_EQ(50u, FirstLineLength(std::string(80, 'x')));
  EXPECT_EQ(50u, FirstLineLength(std::string(49, 'x') + "\n"));
  EXPECT_EQ(50u, FirstLineLength(std::string(50, 'x') + "\n"));
}

// The default key's encoding of a known ini text, byte for byte.
TEST(SettingsCodec, EncodesKnownTextByteExact) {
  if (kSettingsScrambleKey != 0x1F) GTEST_SKIP() << "built with another key";
  SettingsFolder folder;
  folder.SetWorkingCopy("[A]\r\nk=v\r\n");
  // Ten bytes become eight: each CR LF is read as one LF before scrambling, and no scrambled byte
  // is an LF that writing would widen.
  ASSERT_TRUE(EncodeSettingsFile());
  // '[' 5B^1F=44, 'A' 41^1F=5E, ']' 5D^1F=42, LF 0A^1F=15, 'k' 6B^1F=74,
  // '=' 3D^1F=22, 'v' 76^1F=69.
  EXPECT_EQ(MarkerFile("\x44\x5E\x42\x15\x74\x22\x69\x15"s), folder.Personal());
  EXPECT_EQ(""s, ReadFileBytes(g_personalSettingTempPath));  // no temporary left
  EXPECT_FALSE(FileExists(g_personalSettingTempPath));
}

TEST(SettingsCodec, MarkerVariantsDecode) {
  const struct {
    const char* name;
    std::string source;
    std::string workingCopy;
  } cases[] = {
      {"exactly the marker", "ZULArchive"s, ""s},
      {"marker and line feed is plain", "ZULArchive\n[A]\r\n"s, "ZULArchive\n[A]\r\n"s},
      {"marker and other byte is plain", "ZULArchiveX\r\nk=v"s, "ZULArchiveX\r\nk=v"s},
      {"empty file is plain", ""s, ""s},
      {"marker form with body", MarkerFile(ScrambleBytes("[A]\nk=v\n")), "[A]\r\nk=v\r\n"s},
      // A head cut short by a line feed: the body starts after that line.
      {"head ending in a line feed", "ZULArchive\0\0\n"s + ScrambleBytes("x=1"), "x=1"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFolder folder;
    folder.SetPersonal(c.source);
    ASSERT_EQ(DecodeResult::Decoded, DecodeSettingsFile(g_personalSettingPath, g_workingCopyPath));
    // A missing file also reads as empty, so the cases expecting "" need this check to prove that
    // a file was made.
    ASSERT_TRUE(FileExists(g_workingCopyPath));
    EXPECT_EQ(c.workingCopy, folder.WorkingCopy());
  }
}

TEST(SettingsCodec, EmptyWorkingCopyWritesTheMarkerAloneAndDecodesBackEmpty) {
  SettingsFolder folder;
  folder.SetWorkingCopy("");
  ASSERT_TRUE(EncodeSettingsFile());
  // Ten bytes, without the 40 zeros that MarkerFile adds.
  EXPECT_EQ("ZULArchive"s, folder.Personal());
  ASSERT_EQ(DecodeResult::Decoded, DecodeSettingsFile(g_personalSettingPath, g_workingCopyPath));
  EXPECT_EQ(""s, folder.WorkingCopy());
}

// Every byte but 0x1A (which ends a text-mode read) and the one whose
// scrambled form is 0x1A survives encoding and decoding; line ends come back
// as CR LF. Bytes that scramble to CR and LF are among them.
TEST(SettingsCodec, RoundTripKeepsEveryByteTextStreamsCarry) {
  const char endOfText = 0x1A;
  // XOR undoes itself, so the byte that scrambles to X is X ^ key: with key 0x1F, 0x05 gives 0x1A,
  // 0x12 gives CR and 0x15 gives LF.
  const char scramblesToEnd = static_cast<char>(0x1A ^ kSettingsScrambleKey);
  const char scramblesToCr = static_cast<char>('\r' ^ kSettingsScrambleKey);
  const char scramblesToLf = static_cast<char>('\n' ^ kSettingsScrambleKey);
  std::string plain = "[WinDrv.WindowsClient]\r\nk=\xC8\xAB\xC6\xC1\r\nlone\rcr\nlf\r\n"s;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // CR and LF are left out because the text above already has them as a pair and alone.
    if (c != endOfText && c != scramblesToEnd && c != '\r' && c != '\n') plain.push_back(c);
  }
  // Scrambled, the first four bytes are CR LF LF CR. The CR LF is stored as CR CR LF, and reading
  // drops just the added CR; without that the body would lose a byte.
  plain += std::string(1, scramblesToCr) + scramblesToLf + scramblesToLf + scramblesToCr + "\r\n";
  SettingsFolder folder;
  folder.SetWorkingCopy(plain);
  ASSERT_TRUE(EncodeSettingsFile());
  const std::string stored = folder.Personal();
  ASSERT_EQ(DecodeResult::Decoded, DecodeSettingsFile(g_personalSettingPath, g_workingCopyPath));
  EXPECT_EQ(TextModeWrite(TextModeRead(plain)), folder.WorkingCopy());
  // The stored body holds the scrambled LF as CR LF.
  EXPECT_NE(std::string::npos, stored.find("\r\n"s, kSettingsHeadSize));
}

// Stored as 0x1A, the byte would cut the next decoding short, so the save fails as a whole and the
// old file stays.
TEST(SettingsCodec, RefusesAByteThatWouldScrambleToEndOfText) {
  SettingsFolder folder;
  folder.SetPersonal("old");
  folder.SetWorkingCopy("[A]\r\nk=" + std::string(1, static_cast<char>(0x1A ^ kSettingsScrambleKey)) + "\r\n");
  EXPECT_FALSE(EncodeSettingsFile());
  EXPECT_EQ("old"s, folder.Personal());
  EXPECT_FALSE(FileExists(g_personalSettingTempPath));
}

TEST(SettingsCodec, PlainEndOfTextEndsTheEncoding) {
  SettingsFolder folder;
  // Unlike a byte that scrambles to 0x1A, a plain one is no failure: reading stops there and seven
  // body bytes are stored.
  folder.SetWorkingCopy("[A]\r\nk=v\x1A[B]\r\nlost=1\r\n"s);
  ASSERT_TRUE(EncodeSettingsFile());
  EXPECT_EQ(MarkerFile(ScrambleBytes("[A]\nk=v")), folder.Personal());
}

// Scrambling such a copy again would turn its body back into plain text.
TEST(SettingsCodec, MarkerFormWorkingCopyIsCopiedUnchanged) {
  SettingsFolder folder;
  const std::string copy = MarkerFile(ScrambleBytes("a=1\n"));
  folder.SetWorkingCopy(copy);
  ASSERT_TRUE(EncodeSettingsFile());
  EXPECT_EQ(copy, folder.Personal());
}

// The new file replaces the old one only once complete: a target that cannot
// be replaced keeps its bytes, and the save succeeds once it is free again.
TEST(SettingsCodec, ReplacesOnlyOnSuccess) {
  SettingsFolder folder;
  folder.SetPersonal(MarkerFile(ScrambleBytes("old=1\n")));
  folder.SetWorkingCopy("new=2\r\n");
  // Without FILE_SHARE_DELETE the file can still be opened, but Windows refuses to replace or
  // delete it while this handle is open.
  HANDLE held = CreateFileW(g_personalSettingPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_FALSE(EncodeSettingsFile());
  CloseHandle(held);
  EXPECT_EQ(MarkerFile(ScrambleBytes("old=1\n")), folder.Personal());
  EXPECT_FALSE(FileExists(g_personalSettingTempPath));

  // The working copy is not set again, so this also needs the failed save to have left it in
  // place.
  ASSERT_TRUE(EncodeSettingsFile());
  EXPECT_EQ(MarkerFile(ScrambleBytes("new=2\n")), folder.Personal());
}

TEST(SettingsCodec, ReadOnlyTargetIsReplaced) {
  SettingsFolder folder;
  folder.SetPersonal("old");
  SetFileAttributesW(g_personalSettingPath, FILE_ATTRIBUTE_READONLY);
  folder.SetWorkingCopy("n=1\r\n");
  ASSERT_TRUE(EncodeSettingsFile());
  EXPECT_EQ(MarkerFile(ScrambleBytes("n=1\n")), folder.Personal());
}

TEST(SettingsCodec, DecodeDeletesTheTargetFirstEvenWithoutSource) {
  SettingsFolder folder;
  folder.SetWorkingCopy("stale=1\r\n");
  SetFileAttributesW(g_workingCopyPath, FILE_ATTRIBUTE_READONLY);
  // The old copy goes even when nothing replaces it, so stale values cannot pass for current ones.
  EXPECT_EQ(DecodeResult::SourceMissing, DecodeSettingsFile(g_personalSettingPath, g_workingCopyPath));
  EXPECT_FALSE(FileExists(g_workingCopyPath));
}

TEST(SettingsCodec, CopyOfReadOnlySourceIsWritable) {
  SettingsFolder folder;
  folder.SetDefault("[A]\r\nk=1\r\n");
  SetFileAttributesW(g_defaultSettingPath, FILE_ATTRIBUTE_READONLY);
  // Without a marker, decoding is a plain copy; a read-only attribute carried over would make the
  // profile write below fail.
  ASSERT_EQ(DecodeResult::Decoded, DecodeSettingsFile(g_defaultSettingPath, g_workingCopyPath));
  EXPECT_EQ(0u, GetFileAttributesW(g_workingCopyPath) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(WritePrivateProfileStringW(L"A", L"k", L"2", g_workingCopyPath));
  SetFileAttributesW(g_defaultSettingPath, FILE_ATTRIBUTE_NORMAL);
}

TEST(SettingsCodec, UnreadableSourceFails) {
  SettingsFolder folder;
  folder.SetPersonal(MarkerFile(ScrambleBytes("a=1\n")));
  // Share mode 0 keeps every other open out: the source exists but cannot be read, hence Failed
  // and not SourceMissing.
  HANDLE locked = CreateFileW(g_personalSettingPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, locked);
  EXPECT_EQ(DecodeResult::Failed, DecodeSettingsFile(g_personalSettingPath, g_workingCopyPath));
  CloseHandle(locked);
  EXPECT_FALSE(FileExists(g_workingCopyPath));
}

TEST(SettingsPaths, BuiltUnderSystemAndRefusedWhenTooLong) {
  ASSERT_TRUE(BuildSettingsPaths(L"C:\\Game\\"));
  EXPECT_STREQ(L"C:\\Game\\System\\PersonalSetting.ini", g_personalSettingPath);
  EXPECT_STREQ(L"C:\\Game\\System\\Default.ini", g_defaultSettingPath);
  EXPECT_STREQ(L"C:\\Game\\System\\personal_setting.tmp", g_workingCopyPath);
  EXPECT_STREQ(L"C:\\Game\\System\\temp1.tmp", g_defaultsScratchPath);
  // "System\" and "personal_setting.tmp" take 27 characters: a root of 232
  // fills the buffer with its terminating zero, one more does not fit.
  const std::wstring fits = L"C:\\" + std::wstring(228, L'a') + L"\\";
  ASSERT_EQ(232u, fits.size());
  EXPECT_TRUE(BuildSettingsPaths(fits));
  EXPECT_EQ(259u, std::wstring(g_workingCopyPath).size());
  const std::wstring tooLong = L"C:\\" + std::wstring(229, L'a') + L"\\";
  EXPECT_FALSE(BuildSettingsPaths(tooLong));
  EXPECT_FALSE(SettingsPathsReady());
  EXPECT_STREQ(L"", g_workingCopyPath);
  // With a root of 233 this path would still fit, at 233 + 26 = 259 characters. One path that is
  // too long empties the others too, so no mixed set or earlier root stays in use.
  EXPECT_STREQ(L"", g_personalSettingPath);
  EXPECT_FALSE(EncodeSettingsFile());
}

}  // namespace
