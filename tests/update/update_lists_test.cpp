// Path check, digest-list and resource-list readers, and the two comparisons
// against an installation in a temporary folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "file_lists.h"
#include "hash_list.h"
#include "profile_section.h"
#include "relative_path.h"
#include "resource_list.h"
#include "temp_dir.h"
#include "unique_path_list.h"

namespace {

using Paths = std::vector<std::wstring>;

const char kMd5OfAbc[] = "900150983cd24fb0d6963f7d28e17f72";  // MD5("abc")

TEST(RelativePathCheck, RefusesPathsThatLeaveTheRoot) {
  // The check goes by form and does not work out where a path ends up: "data/../x.dat" would stay
  // below the root and is refused all the same. Device names are refused in any folder, also with
  // an extension or a trailing blank.
  const wchar_t* const hostile[] = {
      L"", L"\\x.dat", L"/x.dat", L"\\\\server\\share\\x.dat", L"//server/share/x.dat",
      L"\\\\.\\COM1", L"\\\\?\\C:\\x.dat", L"C:x.dat", L"C:\\x.dat", L"data\\x.dat:stream",
      L"..\\x.dat", L"data\\..\\..\\x.dat", L"data/../x.dat", L"data\\..", L"data\\\x01x.dat",
      L"data\\x\ty.dat", L"a\x7f.dat", L"nul", L"data\\NUL.txt", L"com1", L"LPT9.log", L"CON ",
      L"data\\conin$", L"aux.dat.bak", L"COM\x00B9"};
  for (const wchar_t* path : hostile) {
    EXPECT_FALSE(IsSafeRelativePath(path)) << "path: " << testing::PrintToString(std::wstring(path));
    std::wstring joined = L"unchanged";
    // A refused path leaves the caller's text as it was, so the return value has to be looked at
    // before joined is used.
    EXPECT_FALSE(JoinUnderRoot(L"C:\\Game\\", path, joined));
    EXPECT_EQ(L"unchanged", joined);
  }
}

// These names only resemble refused ones: dots inside a name, or more characters after a device
// name, as in "com10" and "console.txt". Joining turns slashes into backslashes and keeps the
// case.
TEST(RelativePathCheck, AcceptsOrdinaryInstallationPaths) {
  const struct {
    const wchar_t* relative;
    const wchar_t* joined;
  } cases[] = {
      {L"data\\x.dat", L"C:\\Game\\data\\x.dat"},
      {L"Data/Sub/y.dat", L"C:\\Game\\Data\\Sub\\y.dat"},
      {L"UpgradeResList.ini", L"C:\\Game\\UpgradeResList.ini"},
      {L"a..b\\.hidden", L"C:\\Game\\a..b\\.hidden"},
      {L"console.txt", L"C:\\Game\\console.txt"},
      {L"com10\\nulx", L"C:\\Game\\com10\\nulx"},
      {L"数据\\文件.dat", L"C:\\Game\\数据\\文件.dat"},
      {L"backup\\Brevanix.exe", L"C:\\Game\\backup\\Brevanix.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(IsSafeRelativePath(c.relative)) << testing::PrintToString(std::wstring(c.relative));
    std::wstring joined;
    EXPECT_TRUE(JoinUnderRoot(L"C:\\Game\\", c.relative, joined));
    EXPECT_EQ(c.joined, joined);
  }
}

TEST(RelativePathCheck, NormalisedPathMustStayBelowTheRoot) {
  std::wstring joined;
  // "." alone is the root itself, not a file below it.
  EXPECT_FALSE(JoinUnderRoot(L"C:\\Game\\", L".", joined));
  // A root given without its last separator gets one; a plain join would give "C:\Gamex.dat".
  EXPECT_TRUE(JoinUnderRoot(L"C:\\Game", L"x.dat", joined));
  EXPECT_EQ(L"C:\\Game\\x.dat", joined);
}

// The identity is upper case, with single backslashes and no "." parts. The last name loses all
// its trailing dots and blanks, a folder only a single trailing dot, so "data .\a.txt" becomes
// "DATA \A.TXT": the dot goes and the blank stays.
TEST(UniquePathList, SpellingsTheSystemOpensAsOneFileShareOneIdentity) {
  const struct {
    const wchar_t* spelling;
    const wchar_t* identity;
  } cases[] = {
      {L"data\\a.txt", L"DATA\\A.TXT"},
      {L"Data/A.txt", L"DATA\\A.TXT"},
      {L"data//a.txt", L"DATA\\A.TXT"},
      {L".\\data\\a.txt", L"DATA\\A.TXT"},
      {L"./data/./a.txt", L"DATA\\A.TXT"},
      {L"data\\.\\a.txt", L"DATA\\A.TXT"},
      {L"data\\a.txt.", L"DATA\\A.TXT"},
      {L"data\\a.txt ", L"DATA\\A.TXT"},
      {L"data\\a.txt. .", L"DATA\\A.TXT"},
      {L"data\\a.txt \\.", L"DATA\\A.TXT"},
      {L"data\\a.txt.\\.\\", L"DATA\\A.TXT\\"},
      {L"data.\\a.txt", L"DATA\\A.TXT"},
      {L"data.\\\\a.txt..", L"DATA\\A.TXT"},
      {L"data .\\a.txt", L"DATA \\A.TXT"},
      // Other files: a folder keeps its trailing blanks and all but a single
      // trailing dot; leading blanks and inner dots belong to the name.
      {L"data \\a.txt", L"DATA \\A.TXT"},
      {L"data. \\a.txt", L"DATA. \\A.TXT"},
      {L"data..\\a.txt", L"DATA..\\A.TXT"},
      {L"data...\\.\\a.txt..", L"DATA...\\A.TXT"},
      {L"... \\a.txt", L"... \\A.TXT"},
      {L"...\\a.txt", L"...\\A.TXT"},
      {L" data\\a.txt", L" DATA\\A.TXT"},
      {L"data\\a..txt", L"DATA\\A..TXT"},
      {L"data\\.a.txt", L"DATA\\.A.TXT"},
      {L"data\\a.txt.bak", L"DATA\\A.TXT.BAK"},
      // ".." is never resolved here: the path check refuses it first.
      {L"data\\..\\a.txt", L"DATA\\..\\A.TXT"},
      // A trailing separator names a folder, never the file.
      {L"data\\a.txt\\", L"DATA\\A.TXT\\"},
      {L"data\\a.txt\\ ", L"DATA\\A.TXT\\"},
      {L"data\\a.txt \\", L"DATA\\A.TXT \\"},
  };
  // Which name is the last is settled after the "." parts are gone: "data\a.txt \." loses its "."
  // and separator and then the blank, while in "data\a.txt \" the name still stands before a
  // separator and keeps it.
  for (const auto& c : cases) {
    EXPECT_EQ(c.identity, PathIdentity(c.spelling)) << testing::PrintToString(std::wstring(c.spelling));
  }
}

// Creates the file at `relative` below `root` with `text`, making its folders
// as written (a folder path ends in "\", so a trailing blank stays).
bool CreateSpelledFile(const std::wstring& root, const std::wstring& relative, const char* text) {
  std::wstring path = root + relative;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // Starts behind the root, which exists already. For "a /b" it creates "a \" and stops, leaving
  // "b" to be written as the file. A folder that could not be made shows when the write fails.
  for (std::size_t at = path.find(L'\\', root.size()); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at + 1).c_str(), nullptr);
  }
  return WriteFileBytes(path, text);
}

TEST(UniquePathList, SpellingsShareAnIdentityOnlyWhenTheFileSystemOpensOneFile) {
  // Pairs the file system may keep apart, and pairs it opens as one file.
  // The second spelling is written after the first: it is one file when the
  // first then reads back the second's bytes.
  const struct {
    const wchar_t* first;
    const wchar_t* second;
  } pairs[] = {
      {L"a/b", L"a /b"},       {L"a/b", L"a. /b"},   {L"x", L"... /x"},    {L"a/b", L"a../b"},
      {L"a./b", L"a../b"},     {L"a /b", L"a  /b"},  {L"a/b", L" a/b"},    {L"a/b", L"a/b\\."},
      {L"a/b", L"a./b"},       {L"a /b", L"a ./b"},  {L"a/b", L"a/b."},    {L"a/b", L"a/b ."},
      {L"a/b", L"a\\b. . "},  {L"a/b", L"A/B"},     {L"a/b", L"./a//b"},  {L"a/b", L"a/b \\."},
      {L"a /b", L"a \\.\\b"},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(pair.first)) + " and " +
                 testing::PrintToString(std::wstring(pair.second)));
    TempDir dir;
    ASSERT_TRUE(CreateSpelledFile(dir.path(), pair.first, "first"));
    ASSERT_TRUE(CreateSpelledFile(dir.path(), pair.second, "second"));
    // The file system itself gives the expected answer. For "a/b" and "A/B" the second write lands
    // on the first file, so reading "a/b" gives "second" and the identities have to be equal; if
    // it still gives "first", they have to differ.
    const bool oneFile = ReadFileBytes(dir.path() + pair.first) == "second";
    // One identity for two files would never fetch the second.
    // Every pair above that the file system opens as one file is folded.
    EXPECT_EQ(oneFile, PathIdentity(pair.first) == PathIdentity(pair.second))
        << "identities " << testing::PrintToString(PathIdentity(pair.first)) << " and "
        << testing::PrintToString(PathIdentity(pair.second));
  }
}

// Append returns whether the path was new by its identity, and the list keeps the spelling that
// came first.
TEST(UniquePathList, ListsOneFileOnceWhateverTheSpelling) {
  UniquePathList list;
  EXPECT_TRUE(list.Append(L"Data/x.dat"));
  EXPECT_FALSE(list.Append(L"data\\x.dat"));
  EXPECT_FALSE(list.Append(L"DATA//X.DAT"));
  for (const wchar_t* spelling : {L".\\data\\x.dat", L"data\\.\\x.dat", L"data\\x.dat.", L"data\\x.dat ",
                                  L"data.\\x.dat"}) {
    EXPECT_FALSE(list.Append(spelling)) << testing::PrintToString(std::wstring(spelling));
  }
  EXPECT_TRUE(list.Append(L"data\\y.dat"));
  // A folder with a trailing blank is another folder: its file is fetched too.
  EXPECT_TRUE(list.Append(L"data /x.dat"));
  EXPECT_EQ((Paths{L"Data/x.dat", L"data\\y.dat", L"data /x.dat"}), list.paths());
  // Clear has to forget the identities along with the paths: "data\x.dat" was turned down above as
  // a duplicate and is new again here.
  list.Clear();
  EXPECT_TRUE(list.Append(L"data\\x.dat"));
}

TEST(HashListKeys, FollowTheKeyRules) {
  using namespace std::string_literals;
  // The s suffix keeps the nulls inside each literal; built from a bare pointer, the first section
  // would end after "a.dat=1".
  const struct {
    std::wstring section;
    Paths keys;
  } cases[] = {
      {L"a.dat=1\0b\\c.dat=2\0"s, {L"a.dat", L"b\\c.dat"}},
      {L"x@data\\a.dat=1\0"s, {L"data\\a.dat"}},
      {L"p@q@r.dat=1\0"s, {L"r.dat"}},
      {L"a=b=c\0"s, {L"a", L"b"}},
      {L"=v\0"s, {L""}},
      {L"novalue\0k=v\0"s, {L"k"}},
      {L"k=ab@cd\0n=1\0"s, {L"k", L"n"}},
      {L""s, {}},
  };
  // Each "=" ends a key, an "@" drops what stands before it in the key, and a null drops text that
  // no "=" has ended. "a=b=c" thus gives "a" and "b" but not "c", "=v" gives an empty key, and
  // "novalue" gives none.
  for (const auto& c : cases) EXPECT_EQ(c.keys, ParseHashListKeys(c.section));
}

// What counts is "resource" followed by a separator, even at the end of a longer folder name.
// "myresource/" therefore matches, while "Resources/" has an "s" and "resource.ini" a dot in the
// separator's place.
TEST(HashListKeys, ResourceFoldersAreRecognisedByLowerCaseText) {
  EXPECT_TRUE(IsInResourceFolder(L"Data/Resource/x.dat"));
  EXPECT_TRUE(IsInResourceFolder(L"data\\resource\\y.dat"));
  EXPECT_TRUE(IsInResourceFolder(L"DATA\\RESOURCE\\Z.DAT"));
  EXPECT_TRUE(IsInResourceFolder(L"myresource/x.dat"));
  EXPECT_FALSE(IsInResourceFolder(L"Resources/z.dat"));
  EXPECT_FALSE(IsInResourceFolder(L"system\\resource.ini"));
}

TEST(ResourceListFile, CutsLinesAndSplitsLongOnes) {
  TempDir dir(L"reslist");
  const std::string long1500(1500, 'x');
  const std::string exactly1023(1023, 'y');
  ASSERT_TRUE(WriteFileBytes(dir / L"list.ini", "a.dat\r\nb\\c.dat\n\nd.dat\re.dat\n" + long1500 + "\n" +
                                                    exactly1023 + "\nlast.dat"));
  Paths paths;
  ASSERT_TRUE(ReadResourceListFile(dir / L"list.ini", paths));
  // A piece holds at most 1023 characters, so the line of 1500 comes out as 1023 and 477. A line
  // of exactly 1023 leaves its line end to the next piece, which gives the empty entry before
  // "last.dat". A lone carriage return cuts its line, and "e.dat" is lost.
  const Paths expected = {L"a.dat", L"b\\c.dat", L"", L"d.dat", std::wstring(1023, L'x'), std::wstring(477, L'x'),
                          std::wstring(1023, L'y'), L"", L"last.dat"};
  EXPECT_EQ(expected, paths);

  Paths untouched = {L"keep"};
  EXPECT_FALSE(ReadResourceListFile(dir / L"missing.ini", untouched));
  EXPECT_EQ(Paths{L"keep"}, untouched);
}

// The folder part goes up to the last separator of either kind, then the name is cut at its first
// dot: "Stone.Big.dds" gives "stone". Files that differ only after that dot share a key, and
// ".hidden" has an empty one.
TEST(ResourceDigests, KeyIsTheLowerCaseNameBeforeItsFirstDot) {
  EXPECT_EQ(L"stone", ResourceDigestKey(L"data\\tex\\Stone.Big.dds"));
  EXPECT_EQ(L"c", ResourceDigestKey(L"a/b\\C.x"));
  EXPECT_EQ(L"noext", ResourceDigestKey(L"NoExt"));
  EXPECT_EQ(L"", ResourceDigestKey(L"data\\.hidden"));
}

TEST(ResourceDigests, ResourceIniFirstThenFullPathHash) {
  TempDir dir(L"resdig");
  ASSERT_TRUE(WriteFileBytes(dir / L"Resource.ini",
                             "[Resources]\r\nstone=data\\tex\\Stone.Big.dds|ABC123\r\nplain=DEF456\r\n"
                             "empty=data\\empty.dat|\r\n"));
  ASSERT_TRUE(WriteFileBytes(dir / L"FullPathHash.ini",
                             "[Resources]\r\ndata\\empty.dat=F00\r\ndata\\other.dat=BEEF\r\nmaps/stone.v2.dds=CAFE\r\n"));
  const ProfileSectionIndex res(dir / L"Resource.ini", kResourceDigestSection);
  const ProfileSectionIndex full(dir / L"FullPathHash.ini", kResourceDigestSection);
  // Expected: what the installed file is compared with; listed: what a file
  // unpacked for the path must match, only its own entry of Resource.ini.
  const struct {
    const wchar_t* path;
    const wchar_t* expected;
    const wchar_t* listed;
  } cases[] = {
      {L"data\\tex\\Stone.Big.dds", L"ABC123", L"ABC123"},
      {L"DATA/tex/stone.big.dds", L"ABC123", L"ABC123"},
      // Another file with the same name before its first dot shares the entry.
      {L"maps/stone.v2.dds", L"ABC123", L"CAFE"},
      {L"x/stone.dds", L"ABC123", L""},
      {L"plain.dat", L"DEF456", L"DEF456"},
      {L"data\\empty.dat", L"F00", L"F00"},
      {L"data\\other.dat", L"BEEF", L"BEEF"},
      {L"data\\unknown.dat", L"", L""},
  };
  // "x/stone.dds" finds the entry "stone" and expects ABC123, but that entry names another path
  // and FullPathHash.ini has no line for this one, so its listed digest is empty. "plain" names no
  // path, so its digest serves both. "empty" has nothing after its bar, which leads on to F00.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    EXPECT_EQ(c.expected, ExpectedResourceDigest(res, full, c.path));
    EXPECT_EQ(c.listed, ListedResourceDigest(res, full, c.path));
  }
}

TEST(ProfileSection, SectionLargerThanTheFirstBufferIsReadWhole) {
  TempDir dir(L"bigsec");
  std::string text = "[HASH]\r\n";
  const int lines = 40000;  // about 1.5 million characters
  for (int i = 0; i < lines; ++i) {
    text += "data\\folder\\file" + std::to_string(i) + ".dat=0123456789abcdef\r\n";
  }
  ASSERT_TRUE(WriteFileBytes(dir / L"hashfile.ini", text));
  const std::wstring section = ReadProfileSection(dir / L"hashfile.ini", kHashListSection);
  // A read that stopped at 1048576 characters fails here. The key count and the last key, 39999
  // when counting from 0, then show that the rest arrived too.
  ASSERT_GT(section.size(), 1048576u);
  const Paths keys = ParseHashListKeys(section);
  ASSERT_EQ(static_cast<std::size_t>(lines), keys.size());
  EXPECT_EQ(L"data\\folder\\file39999.dat", keys.back());
}

TEST(ProfileSection, IndexAnswersLikeTheProfileFunctions) {
  TempDir dir(L"index");
  const std::string longValue(1500, 'f');
  ASSERT_TRUE(WriteFileBytes(dir / L"list.ini",
                             "[HASH]\r\nplain.dat=abc\r\n  spaced.dat  =  def  \r\nQuoted.dat=\"9a\"\r\n"
                             "single.dat='7b'\r\nhalf.dat=\"8c\r\nMixed.DAT=first\r\nmixed.dat=second\r\n"
                             "x@at.dat=11\r\nempty.dat=\r\nlong.dat=" + longValue + "\r\nnovalue\r\n"
                             "tab.dat\t=\tghi\r\n[OTHER]\r\nother.dat=zz\r\n"));
  const std::wstring file = dir / L"list.ini";
  const ProfileSectionIndex index(file, kHashListSection);
  for (const wchar_t* key : {L"plain.dat", L"PLAIN.DAT", L"spaced.dat", L"quoted.dat", L"single.dat", L"half.dat",
                             L"mixed.dat", L"at.dat", L"x@at.dat", L"empty.dat", L"long.dat", L"novalue",
                             L"tab.dat", L"other.dat", L"missing.dat"}) {
    EXPECT_EQ(ReadProfileValue(file, kHashListSection, key), index.Find(key))
        << testing::PrintToString(std::wstring(key));
  }
  // "Mixed.DAT" and "mixed.dat" are one key here and the first line wins; the comparison above
  // would also pass if both functions gave the second.
  EXPECT_EQ(L"first", index.Find(L"mixed.dat"));
}

// An installation in a temporary folder.
class FileListsTest : public testing::Test {
 protected:
  // Folders are made at backslashes only, so relative has to be written with them:
  // "data\Resource\changed.dat" makes "data" and then "data\Resource".
  void Put(const std::wstring& relative, const std::string& bytes) {
    std::wstring path = root() + relative;
    for (std::size_t i = root().size(); i < path.size(); ++i) {
      if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
    ASSERT_TRUE(WriteFileBytes(path, bytes));
  }
  const std::wstring& root() const { return dir_.path(); }

  TempDir dir_{L"install"};
  UniquePathList list_;
  Paths rejected_;
};

TEST_F(FileListsTest, Md5OfFilesAndOfMissingFiles) {
  Put(L"abc.txt", "abc");
  std::wstring digest;
  GetFileMd5(root() + L"abc.txt", digest);
  EXPECT_EQ(std::wstring(kMd5OfAbc, kMd5OfAbc + 32), digest);
  GetFileMd5(root() + L"missing.txt", digest);
  // This is the MD5 of no bytes at all, so by digest alone a missing file cannot be told from an
  // empty one.
  EXPECT_EQ(L"d41d8cd98f00b204e9800998ecf8427e", digest);
}

TEST_F(FileListsTest, HashListTakesMissingAndChangedFiles) {
  Put(L"same.dat", "abc");
  Put(L"upper.dat", "abc");
  Put(L"changed.dat", "abd");
  Put(L"nodigest.dat", "whatever");
  Put(L"data\\Resource\\changed.dat", "abd");
  Put(L"Resources\\z.dat", "abd");
  Put(L"hashfile.ini",
      std::string("[HASH]\r\nsame.dat=") + kMd5OfAbc + "\r\nupper.dat=900150983CD24FB0D6963F7D28E17F72\r\n" +
          "changed.dat=" + kMd5OfAbc + "\r\nnodigest.dat=\r\nmissing.dat=\r\n" +
          "Data/Resource/missing.dat=\r\ndata\\resource\\changed.dat=" + kMd5OfAbc + "\r\n" +
          "Resources/z.dat=" + kMd5OfAbc + "\r\nsub/Missing2.dat=" + kMd5OfAbc + "\r\n" +
          "SUB\\missing2.dat=" + kMd5OfAbc + "\r\njunk@atfile.dat=00\r\n..\\..\\evil.dll=00\r\n" +
          "C:\\Windows\\evil.dll=00\r\n=00\r\n");
  list_.Append(L"already.dat");
  // A file is taken when it is missing, even with no digest given, or when its digest differs,
  // whatever the case of the digits. "nodigest.dat" exists and has nothing to differ from. Paths
  // in a resource folder are passed over, missing or changed.
  CompareHashList(root(), root() + L"hashfile.ini", list_, rejected_);
  // The list is appended to, not replaced; "junk@atfile.dat" is the key
  // "atfile.dat"; "SUB\missing2.dat" names a file listed already.
  EXPECT_EQ((Paths{L"already.dat", L"changed.dat", L"missing.dat", L"Resources/z.dat", L"sub/Missing2.dat",
                   L"atfile.dat"}),
            list_.paths());
  // Paths that leave the root are reported as they were written, in list order; the empty key of
  // "=00" goes into neither list.
  EXPECT_EQ((Paths{L"..\\..\\evil.dll", L"C:\\Windows\\evil.dll"}), rejected_);
}

TEST_F(FileListsTest, OneFileUnderSeveralSpellingsIsTakenOnce) {
  // Each spelling opens data\a.dat (or res\r.pak); queued apart, several
  // workers would unpack onto one target at once.
  Put(L"hashfile.ini", "[HASH]\r\ndata\\a.dat=\r\n.\\data\\a.dat=\r\ndata\\.\\a.dat=\r\ndata\\a.dat.=\r\n"
                       "data.\\a.dat=\r\nDATA/./A.DAT..=\r\n");
  CompareHashList(root(), root() + L"hashfile.ini", list_, rejected_);
  EXPECT_EQ(Paths{L"data\\a.dat"}, list_.paths());

  Put(L"UpgradeResList.ini", "res\\r.pak\r\n.\\res\\r.pak\r\nres\\r.pak.\r\nres.\\r.pak\r\nres/./r.pak\r\n");
  UniquePathList resources;
  CompareResourceList(root(), resources, rejected_);
  EXPECT_EQ(Paths{L"res\\r.pak"}, resources.paths());
  EXPECT_TRUE(rejected_.empty());
}

TEST_F(FileListsTest, MissingHashListLeavesTheListAlone) {
  list_.Append(L"kept.dat");
  CompareHashList(root(), root() + L"hashfile.ini", list_, rejected_);
  EXPECT_EQ(Paths{L"kept.dat"}, list_.paths());
  EXPECT_TRUE(rejected_.empty());
}

TEST_F(FileListsTest, ResourceListComparesWithBothDigestLists) {
  Put(L"data\\tex\\Stone.Big.dds", "abd");   // Resource.ini expects abc: changed
  Put(L"data\\tex\\stone.small.dds", "abc"); // shares the stone entry: same
  Put(L"data\\full.dat", "abd");             // FullPathHash.ini expects abc: changed
  Put(L"data\\fullsame.dat", "abc");
  Put(L"data\\none.dat", "abd");             // no digest anywhere: kept
  Put(L"system\\Resource.ini", std::string("[Resources]\r\nstone=data\\tex\\Stone.Big.dds|") + kMd5OfAbc +
                                   "\r\nfull=data\\full.dat|\r\n");
  Put(L"system\\FullPathHash.ini", std::string("[Resources]\r\ndata\\full.dat=") + kMd5OfAbc +
                                       "\r\ndata\\fullsame.dat=" + kMd5OfAbc + "\r\n");
  Put(L"UpgradeResList.ini",
      "data\\tex\\Stone.Big.dds\r\ndata\\tex\\stone.small.dds\r\n\r\ndata\\full.dat\r\ndata\\fullsame.dat\r\n"
      "data\\none.dat\r\ndata\\missing.dat\r\nDATA/MISSING.dat\r\n..\\outside.dat\r\n");
  // "stale.dat" is gone afterwards: once its list file has been read, this comparison replaces
  // what the caller's list held, where CompareHashList appends.
  list_.Append(L"stale.dat");
  // The entry "full" has no digest after its bar, so FullPathHash.ini decides and "data\full.dat"
  // is taken as changed. "data\missing.dat" has no digest either and is taken because it is
  // absent. The blank line is neither listed nor rejected.
  CompareResourceList(root(), list_, rejected_);
  EXPECT_EQ((Paths{L"data\\tex\\Stone.Big.dds", L"data\\full.dat", L"data\\missing.dat"}), list_.paths());
  EXPECT_EQ(Paths{L"..\\outside.dat"}, rejected_);
}

TEST_F(FileListsTest, MissingResourceListLeavesTheListAlone) {
  list_.Append(L"kept.dat");
  // The list is replaced only when UpgradeResList.ini can be read; without that file the earlier
  // paths stay.
  CompareResourceList(root(), list_, rejected_);
  EXPECT_EQ(Paths{L"kept.dat"}, list_.paths());
}

}  // namespace
