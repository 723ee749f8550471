// The zone-list refresher against the loopback HTTP server that
// run_update_test.sh starts: the two zone-list bases, the digest file, the
// download into "update\" and the fatal message of every failure.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "log_lines.h"
#include "logger.h"
#include "server_file_caps.h"
#include "server_files.h"
#include "sha1.h"
#include "temp_dir.h"
#include "update_status.h"
#include "wnd_callback.h"
#include "zone_list.h"
#include "zone_info_refresher.h"

namespace {

// An unset variable gives an empty string, as a std::wstring must not be built from a null
// pointer; SetUp takes the empty result as its cue to skip.
std::wstring Environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

// A list and its SHA-1.
const char kServerList[] = "<ServerSection><ZoneList/></ServerSection>\n";
// The digest covers every byte of kServerList, its closing newline included, so the two constants
// have to change together. It is wide because the digest is handled as wide text; ServeDigest
// narrows it for the served file.
const wchar_t kServerListSha1[] = L"11d6a281ab497faf05e8984cc9c9df4fb71f7069";

// A loopback port that nobody listens on.
std::uint16_t ClosedPort() {
  // Winsock has to be started before the first socket call. The socket is bound but never put into
  // listening, and is closed before the port number is returned, so a connection to that port
  // finds nobody to accept it.
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address was zeroed and its port never set. Binding to port 0 lets the system pick a free
  // one, which only getsockname can then tell; it comes in network byte order, hence the ntohs at
  // the end.
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  int length = sizeof(address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(s);
  return ntohs(address.sin_port);
}

// Records the fatal message instead of ending the process.
class RecordingWindow : public CWndCallBack {
 public:
  void SyncUi(std::int32_t) override {}
  void SetFileProgress(std::int32_t) override {}
  void SetTotalProgress(std::int32_t) override {}
  void PostClose(std::int32_t) override {}
  void OnUpdateFinished(bool) override {}
  // Texts are kept in order of arrival, so a test can check both the wording and that one failed
  // run shows exactly one message.
  void FatalMessage(const wchar_t* text) override { messages.push_back(text); }
  std::vector<std::wstring> messages;
};

// Gives each test its own install folder and its own pair of server bases, then runs the real
// refresher against them. A test serves files with Serve and ServeDigest, calls Refresh, and
// judges the outcome from the result, the recorded messages, the files on disk, the server's
// request log and the new lines of the launcher log.
class ZoneInfoRefresherTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the log folder outlives the single tests: the log is set up once for the suite
    // and goes on being written to by all of them.
    static TempDir logs(L"zlog");
    logFolder_ = new std::wstring(logs.path());
    ConfigureLauncherLog(*logFolder_);
  }

  // GTEST_SKIP returns from SetUp at once and the test body is not run, but TearDown still is.
  // www_ is later used as a plain prefix, so the variable has to end in a path separator.
  void SetUp() override {
    port_ = Environment(L"UPDATE_TEST_HTTP_PORT");
    www_ = Environment(L"UPDATE_TEST_WWW");
    if (port_.empty() || www_.empty()) GTEST_SKIP() << "run through run_update_test.sh";
    // Each test has its own folders on the server.
    static int serial = 0;
    // The counter lives as long as the process, so the first test gets "zl1" and the bases
    // ".../zl1a/" and ".../zl1b/", the next "zl2". Without this a request logged for an earlier
    // test would count as one of the current test in Requested.
    prefix_ = L"zl" + std::to_wstring(++serial);
    const std::wstring origin = L"http://127.0.0.1:" + port_ + L"/";
    UseBases(origin + prefix_ + L"a/", origin + prefix_ + L"b/");
    root_ = install_.path();
    // The log is shared by the whole suite; the number of lines already in it marks where this
    // test's own lines begin.
    logMark_ = LogLines(*logFolder_ + L"AutoUpdate.log.1").size();
  }
  // g_serverBaseUrls points into this fixture object, which gtest destroys after the test, so the
  // global has to go back to the built-in table first.
  void TearDown() override { g_serverBaseUrls = kServerBaseUrls; }

  // table_ holds pointers into the strings of bases_, so the strings are assigned first and must
  // not be changed afterwards except through this method. Passing bases_[1] as `second` is fine,
  // being a self-assignment; bases_[0] is already overwritten by the time `second` is read.
  void UseBases(const std::wstring& first, const std::wstring& second) {
    bases_[0] = first;
    bases_[1] = second;
    for (std::size_t i = 0; i < kServerBaseCount; ++i) table_[i] = bases_[i].c_str();
    g_serverBaseUrls = table_;
  }
  // The SHA-1 of a file this test serves, as the digest file gives it.
  std::wstring ServedSha1(wchar_t base, const std::wstring& name) const {
    // The file must have been served before this is called, since it is hashed from the server's
    // folder on disk. Final closes the calculation before the digest is read; the buffer takes 40
    // hexadecimal digits and the terminator.
    CSHA1 sha1;
    sha1.HashFile((www_ + prefix_ + base + L"\\" + name).c_str());
    sha1.Final();
    wchar_t digest[41] = {};
    sha1.GetHexDigest(digest);
    return digest;
  }
  // Each call looks for a closed port anew, so two unreachable bases need not share a port.
  std::wstring Unreachable() const { return L"http://127.0.0.1:" + std::to_wstring(ClosedPort()) + L"/x/"; }

  // Serves a file under base "a" or "b" of this test.
  void Serve(wchar_t base, const std::wstring& name, const std::string& bytes) {
    const std::wstring folder = www_ + prefix_ + base;
    // The result is ignored because the folder already exists from the second file on; a folder
    // that really could not be made shows when the write below fails. That assertion leaves only
    // this helper: the calling test is marked as failed but runs on.
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + name, bytes));
  }
  void ServeDigest(wchar_t base, const std::wstring& digest) {
    // Copying the wide characters one by one into a narrow string loses nothing here, as digests
    // are plain ASCII.
    Serve(base, L"zone_info_sha1.xml", "<?xml version=\"1.0\"?>\r\n<sha1>" + std::string(digest.begin(), digest.end()) +
                                           "</sha1>\r\n");
  }
  bool Requested(wchar_t base, const std::string& name) const {
    // The leading slash and the " HTTP/1.1" after the name pin both ends of the path:
    // "/zl1a/zone_info.xml" is not found in a request for "/zl11a/zone_info.xml", nor in one for a
    // longer file name.
    const std::string line = "/" + std::string(prefix_.begin(), prefix_.end()) + static_cast<char>(base) + "/" + name;
    return ReadFileBytes(Environment(L"UPDATE_TEST_HTTP_LOG")).find(line + " HTTP/1.1") != std::string::npos;
  }
  std::vector<std::wstring> NewLogLines() const {
    std::vector<std::wstring> lines = LogLines(*logFolder_ + L"AutoUpdate.log.1");
    // Should the log hold fewer lines than the mark, min drops them all instead of erasing past
    // the end.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(logMark_, lines.size())));
    return lines;
  }
  std::size_t CountLines(const std::wstring& start) const {
    const std::vector<std::wstring> lines = NewLogLines();
    // Compares only the beginning of each line; a line shorter than `start` does not match.
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::wstring& l) { return l.compare(0, start.size(), start) == 0; }));
  }
  // Join comes before result(), so the result and the recorded messages are read only once the run
  // is over.
  std::int32_t Refresh() {
    RvIniUpdateThread refresher(&window_, root_);
    refresher.Start();
    refresher.Join();
    return refresher.result();
  }

  static std::wstring* logFolder_;
  std::wstring port_, www_, prefix_, root_;
  // Owns the text that table_ points to.
  std::wstring bases_[kServerBaseCount];
  const wchar_t* table_[kServerBaseCount] = {};
  TempDir install_{L"zinst"};
  RecordingWindow window_;
  std::size_t logMark_ = 0;
};
std::wstring* ZoneInfoRefresherTest::logFolder_ = nullptr;

TEST_F(ZoneInfoRefresherTest, CurrentListIsNotDownloaded) {
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", kServerList));
  ServeDigest(L'a', kServerListSha1);  // lower case on the server
  // The list is served with wrong content on purpose: a needless download would show in the
  // request log and could not pass for the right list.
  Serve(L'a', L"zone_info.xml", "must not be fetched");
  EXPECT_EQ(ZoneInfo_Current, Refresh());
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_FALSE(Requested(L'a', "zone_info.xml"));
  EXPECT_FALSE(FileExists(root_ + L"update\\zone_info.xml"));
  // The digest was served in lower case, yet both digests are expected in upper case in the log:
  // letter case must not make a current list look outdated.
  std::wstring upper = kServerListSha1;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
  const std::vector<std::wstring> lines = NewLogLines();
  EXPECT_EQ(1u, CountLines(L"INFO:before sha1:"));
  EXPECT_NE(lines.end(),
            std::find(lines.begin(), lines.end(), L"INFO:before sha1:" + upper + L" --- after sha1:" + upper));
}

TEST_F(ZoneInfoRefresherTest, MissingListIsDownloadedAndInstalled) {
  ServeDigest(L'a', kServerListSha1);
  Serve(L'a', L"zone_info.xml", kServerList);
  EXPECT_EQ(ZoneInfo_Downloaded, Refresh());
  EXPECT_TRUE(window_.messages.empty());
  // The list ends up in two places: the download stays in "update\" and a copy is installed in the
  // root folder.
  EXPECT_EQ(kServerList, ReadFileBytes(root_ + L"zone_info.xml"));
  EXPECT_EQ(kServerList, ReadFileBytes(root_ + L"update\\zone_info.xml"));
  // The local digest of a missing file is that of empty input.
  EXPECT_EQ(1u, CountLines(L"INFO:before sha1:DA39A3EE5E6B4B0D3255BFEF95601890AFD80709 --- after sha1:"));
}

TEST_F(ZoneInfoRefresherTest, SecondBaseDecidesAndDeliversWhenTheFirstDoesNotAnswer) {
  UseBases(Unreachable(), bases_[1]);
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", "old list"));
  ServeDigest(L'b', kServerListSha1);
  Serve(L'b', L"zone_info.xml", kServerList);
  // Refresh is not used here because the refresher itself is needed afterwards, to ask url() which
  // base was settled on.
  RvIniUpdateThread refresher(&window_, root_);
  refresher.Start();
  refresher.Join();
  EXPECT_EQ(ZoneInfo_Downloaded, refresher.result());
  EXPECT_EQ(bases_[1], refresher.url());
  EXPECT_TRUE(Requested(L'b', "zone_info.xml"));
  EXPECT_EQ(kServerList, ReadFileBytes(root_ + L"zone_info.xml"));
}

TEST_F(ZoneInfoRefresherTest, FailuresShowTheirTextAndKeepTheInstalledList) {
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", "old list"));
  ServeDigest(L'a', kServerListSha1);
  // The server's list is not the one its digest file names.
  Serve(L'a', L"zone_info.xml", "a list changed on the way");
  EXPECT_EQ(ZoneInfo_DownloadFailed, Refresh());
  EXPECT_EQ("old list", ReadFileBytes(root_ + L"zone_info.xml"));
  ASSERT_EQ(1u, window_.messages.size());
  // Checked twice: against the entry of the text table, and below against the literal wording, so
  // that a changed table does not go unnoticed.
  EXPECT_EQ(kZoneInfoResultText[8], window_.messages[0]);
  EXPECT_EQ(std::wstring(L"网络繁忙,请尝试重新启动游戏"), window_.messages[0]);
  EXPECT_EQ(1u, CountLines(L"ERROR:update autoupdate.ini error"));
}

TEST_F(ZoneInfoRefresherTest, ListMissingOnTheServerFailsTheDownload) {
  ServeDigest(L'a', kServerListSha1);
  // The digest file arrives and asks for a download, but no list was served. There was no
  // installed list either, and the failure must not leave one behind.
  EXPECT_EQ(ZoneInfo_DownloadFailed, Refresh());
  EXPECT_EQ(1u, CountLines(L"ERROR:HttpFetchFile download error"));
  EXPECT_FALSE(FileExists(root_ + L"zone_info.xml"));
}

// A digest file as an editor or an XML tool writes it: the digest on a line
// of its own, indented.
std::string PrettyPrintedDigestFile(const std::wstring& digest) {
  // Puts blanks on both sides of the digest: a line break and spaces before it, a line break and a
  // tab after it.
  return "<?xml version=\"1.0\"?>\r\n<sha1>\r\n    " + std::string(digest.begin(), digest.end()) + "\r\n\t</sha1>\r\n";
}

TEST_F(ZoneInfoRefresherTest, PaddedDigestOfTheInstalledListIsCurrent) {
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", kServerList));
  Serve(L'a', L"zone_info_sha1.xml", PrettyPrintedDigestFile(kServerListSha1));
  Serve(L'a', L"zone_info.xml", "must not be fetched");
  EXPECT_EQ(ZoneInfo_Current, Refresh());
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_FALSE(Requested(L'a', "zone_info.xml"));
  EXPECT_EQ(kServerList, ReadFileBytes(root_ + L"zone_info.xml"));
}

TEST_F(ZoneInfoRefresherTest, PaddedDigestOfANewListInstallsIt) {
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", "old list"));
  Serve(L'a', L"zone_info_sha1.xml", PrettyPrintedDigestFile(kServerListSha1));
  Serve(L'a', L"zone_info.xml", kServerList);
  // The digest is used again to check the downloaded bytes, so its padding must be gone by then
  // too, or a good list would be refused.
  EXPECT_EQ(ZoneInfo_Downloaded, Refresh());
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_EQ(kServerList, ReadFileBytes(root_ + L"zone_info.xml"));
}

// A text editor that saves the digest file as UTF-8 puts a byte order mark
// first, followed directly by the tag or by an XML declaration. Read in code
// page 936, as on players' machines, the mark's last byte would take the "<"
// after it along.
TEST_F(ZoneInfoRefresherTest, DigestFileWithAUtf8MarkIsRead) {
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", kServerList));
  Serve(L'a', L"zone_info.xml", "must not be fetched");
  const std::string mark = "\xEF\xBB\xBF";
  // The array has 41 elements; leaving out the last keeps the terminator from becoming part of the
  // digest.
  const std::string sha1(std::begin(kServerListSha1), std::end(kServerListSha1) - 1);
  const struct {
    const char* what;
    std::string file;
  } forms[] = {
      {"mark, then the tag", mark + "<sha1>" + sha1 + "</sha1>\r\n"},
      {"mark, then a declaration",
       mark + "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<sha1>" + sha1 + "</sha1>\r\n"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    // Messages are cleared for each form, so that one left by the first is not blamed on the
    // second. Serving the next form replaces the file of the one before.
    window_.messages.clear();
    Serve(L'a', L"zone_info_sha1.xml", form.file);
    EXPECT_EQ(ZoneInfo_Current, Refresh());
    EXPECT_TRUE(window_.messages.empty());
  }
  EXPECT_FALSE(Requested(L'a', "zone_info.xml"));
}

TEST_F(ZoneInfoRefresherTest, DigestElementWithoutADigestDownloadsNothing) {
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", "old list"));
  Serve(L'a', L"zone_info_sha1.xml", "<sha1>\r\n  not a digest\r\n</sha1>");
  Serve(L'b', L"zone_info_sha1.xml", "<sha1>" + std::string(39, 'a') + "</sha1>");
  Serve(L'a', L"zone_info.xml", kServerList);
  Serve(L'b', L"zone_info.xml", kServerList);
  // Both bases deliver a digest file, one with text that is no digest and one with 39 digits, one
  // short of 40. This is told apart from NoDigestFile, where no such file arrived, and shows a
  // different text.
  EXPECT_EQ(ZoneInfo_NoDigest, Refresh());
  EXPECT_FALSE(Requested(L'a', "zone_info.xml"));
  EXPECT_FALSE(Requested(L'b', "zone_info.xml"));
  EXPECT_EQ("old list", ReadFileBytes(root_ + L"zone_info.xml"));
  ASSERT_EQ(1u, window_.messages.size());
  EXPECT_EQ(std::wstring(L"网络异常,请尝试重新启动游戏"), window_.messages[0]);
}

TEST_F(ZoneInfoRefresherTest, DigestFilesWithoutSha1Element) {
  // The first has 40 valid digits under the wrong element name; the second has the right name, but
  // below another element and without a digest.
  Serve(L'a', L"zone_info_sha1.xml", "<digest>" + std::string(40, 'a') + "</digest>");
  Serve(L'b', L"zone_info_sha1.xml", "<other><sha1>x</sha1></other>");
  EXPECT_EQ(ZoneInfo_NoDigest, Refresh());
  ASSERT_EQ(1u, window_.messages.size());
  EXPECT_EQ(std::wstring(L"网络异常,请尝试重新启动游戏"), window_.messages[0]);
}

TEST_F(ZoneInfoRefresherTest, NoBaseAnswers) {
  UseBases(Unreachable(), Unreachable());
  EXPECT_EQ(ZoneInfo_NoDigestFile, Refresh());
  ASSERT_EQ(1u, window_.messages.size());
  EXPECT_EQ(std::wstring(L"网络繁忙,请尝试重新启动游戏"), window_.messages[0]);
}

TEST_F(ZoneInfoRefresherTest, UpdateFolderThatCannotBeMade) {
  // A plain file of that name keeps the folder from being created. Digest and list are both good,
  // so the folder is the only thing that can fail.
  ASSERT_TRUE(WriteFileBytes(root_ + L"update", "a file where the folder goes"));
  ServeDigest(L'a', kServerListSha1);
  Serve(L'a', L"zone_info.xml", kServerList);
  EXPECT_EQ(ZoneInfo_FileError, Refresh());
  ASSERT_EQ(1u, window_.messages.size());
  EXPECT_EQ(std::wstring(L"文件操作权限不正确"), window_.messages[0]);
}

TEST_F(ZoneInfoRefresherTest, ReadOnlyEarlierDownloadIsReplaced) {
  CreateDirectoryW((root_ + L"update").c_str(), nullptr);
  const std::wstring earlier = root_ + L"update\\zone_info.xml";
  // Longer than the new list, 72 bytes against 43, so that writing over it without cutting it off
  // would leave a visible tail. The read-only attribute set next would also stop a plain
  // overwrite.
  ASSERT_TRUE(WriteFileBytes(earlier, "an earlier download, longer than the new list is, by a good margin......"));
  SetFileAttributesW(earlier.c_str(), FILE_ATTRIBUTE_READONLY);
  ServeDigest(L'a', kServerListSha1);
  Serve(L'a', L"zone_info.xml", kServerList);
  EXPECT_EQ(ZoneInfo_Downloaded, Refresh());
  EXPECT_EQ(kServerList, ReadFileBytes(earlier));
  EXPECT_EQ(kServerList, ReadFileBytes(root_ + L"zone_info.xml"));
}

TEST(ZoneInfoDigestFile, ReadsTheDigestOfTheTopLevelSha1Element) {
  // Letters of both cases show that the digest is handed back as written, not converted. Among the
  // refused forms, 39 digits and a "g" have the right length but a wrong character, and a blank in
  // the middle is not trimmed away as those at the ends are.
  const std::wstring mixedCase = L"11D6a281ab497faf05e8984cc9c9df4fb71f7069";
  const struct {
    std::wstring document;
    bool found;
    std::wstring digest;
  } cases[] = {
      {L"<?xml version=\"1.0\"?><sha1>" + mixedCase + L"</sha1>", true, mixedCase},
      {L"<sha1>\r\n    " + mixedCase + L"\r\n</sha1>", true, mixedCase},
      {L"<sha1> \t\n" + mixedCase + L"\n\t </sha1>", true, mixedCase},
      // Not 40 hexadecimal digits once the blanks are gone.
      {L"<sha1>AbC</sha1>", false, L""},
      {L"<sha1>" + mixedCase + L"0</sha1>", false, L""},
      {L"<sha1>" + mixedCase.substr(1) + L"g</sha1>", false, L""},
      {L"<sha1>" + mixedCase.substr(0, 20) + L" " + mixedCase.substr(20) + L"</sha1>", false, L""},
      {L"<sha1>\r\n</sha1>", false, L""},
      {L"<sha1/>", false, L""},
      // The element must be the top-level one.
      {L"<root><sha1>" + mixedCase + L"</sha1></root>", false, L""},
      {L"not xml", false, L""},
  };
  for (const auto& c : cases) {
    // Starts with a marker text, so that a failed read is seen to empty the output instead of
    // leaving it alone.
    std::wstring digest = L"unchanged";
    EXPECT_EQ(c.found, ReadZoneInfoSha1(digest, c.document)) << testing::PrintToString(c.document);
    EXPECT_EQ(c.digest, digest) << testing::PrintToString(c.document);
  }
}

TEST(ZoneInfoDigestFile, LastPathComponent) {
  std::wstring name = L"unchanged";
  EXPECT_TRUE(GetLastPathComponent(L"http://h/a/zone_info.xml", name));
  EXPECT_EQ(L"zone_info.xml", name);
  EXPECT_TRUE(GetLastPathComponent(L"a\\b", name));
  EXPECT_EQ(L"b", name);
  EXPECT_TRUE(GetLastPathComponent(L"plain", name));
  EXPECT_EQ(L"plain", name);
  // A path without a separator is returned whole, but one whose only separator is its first
  // character is refused.
  EXPECT_FALSE(GetLastPathComponent(L"/only", name));
}

}  // namespace

// A zone list of `servers` servers in zones of 50, as publishers write them:
// Chinese names, two update servers each.
std::string ZoneListOf(std::size_t servers) {
  std::string list = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<ServerSection><ZoneList>\r\n";
  for (std::size_t i = 0; i < servers; ++i) {
    const std::string n = std::to_string(i + 1);
    // A zone opens at every fiftieth server: i = 0 opens zone 1, i = 50 zone 2. Names are written
    // as escaped bytes so that they match the declared encoding whatever the encoding of this
    // source.
    if (i % 50 == 0) list += "<Zone id=\"" + std::to_string(i / 50 + 1) + "\" name=\"\xB5\xE7\xD0\xC5\xC7\xF8\">\r\n";
    list += "  <Server id=\"" + n + "\" name=\"\xB7\xFE\xCE\xF1\xC6\xF7" + n +
            "\"><UpdateServerId>1</UpdateServerId><UpdateServerId>2</UpdateServerId><Ip>10.20." +
            std::to_string(i / 250) + "." + std::to_string(i % 250) + "</Ip><Port>7101</Port><DumpServerIP>10.30.0.1"
            "</DumpServerIP><DumpServerPort>21</DumpServerPort><DumpCurrentDir>/dump/server" + n +
            "</DumpCurrentDir></Server>\r\n";
    // Closes the zone after its fiftieth server, or after the last server when the zone is not
    // full: with two servers that is at i = 1.
    if (i % 50 == 49 || i + 1 == servers) list += "</Zone>\r\n";
  }
  return list + "</ZoneList></ServerSection>\r\n";
}

TEST_F(ZoneInfoRefresherTest, AListOfFiveThousandServersIsInstalledAndLoads) {
  const std::string list = ZoneListOf(5000);
  Serve(L'a', L"zone_info.xml", list);
  ServeDigest(L'a', ServedSha1(L'a', L"zone_info.xml"));
  EXPECT_EQ(ZoneInfo_Downloaded, Refresh());
  EXPECT_TRUE(window_.messages.empty());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two lists of this size.
  EXPECT_TRUE(ReadFileBytes(root_ + L"zone_info.xml") == list);
  EXPECT_EQ(5000u, LoadZoneListFile(root_ + L"zone_info.xml").size());
}

TEST_F(ZoneInfoRefresherTest, FilesBeyondTheirCapsFailAtOnceAndKeepTheInstalledList) {
  // Each is what its digest vouches for, padded with a comment one byte
  // beyond its kind's cap: refused from its header on, never downloaded.
  ASSERT_TRUE(WriteFileBytes(root_ + L"zone_info.xml", "old list"));
  const auto padded = [](std::string text, std::int32_t cap) {
    text += "<!--";
    // Fills up to cap + 1, leaving room for the three characters that close the comment: for a cap
    // of 100 and a text of 50, the text is 54 after the opening, 44 blanks make 98, and the
    // closing makes 101. The text must leave room for both comment marks, as the unsigned
    // subtraction would wrap otherwise.
    text.append(std::size_t(cap) + 1 - text.size() - 3, ' ');
    return text + "-->";
  };
  // The list: its digest file names it, but it is too large.
  const std::string list = padded(ZoneListOf(2), kZoneListCap);
  Serve(L'a', L"zone_info.xml", list);
  // Hashed after the oversized list was served, so the digest is right and only the size can make
  // the download fail.
  ServeDigest(L'a', ServedSha1(L'a', L"zone_info.xml"));
  EXPECT_EQ(ZoneInfo_DownloadFailed, Refresh());
  EXPECT_EQ("old list", ReadFileBytes(root_ + L"zone_info.xml"));
  ASSERT_EQ(1u, window_.messages.size());
  EXPECT_EQ(std::wstring(L"网络繁忙,请尝试重新启动游戏"), window_.messages[0]);

  // The digest file, on both bases: none arrived.
  window_.messages.clear();
  for (const wchar_t base : {L'a', L'b'}) {
    Serve(base, L"zone_info_sha1.xml",
          padded("<?xml version=\"1.0\"?>\r\n<sha1>" + std::string(40, 'A') + "</sha1>\r\n", kZoneListDigestCap));
  }
  // The digest inside is well formed, yet the result is that of no file having arrived, not
  // NoDigest: an oversized file is dropped before its content counts.
  EXPECT_EQ(ZoneInfo_NoDigestFile, Refresh());
  EXPECT_EQ("old list", ReadFileBytes(root_ + L"zone_info.xml"));
  ASSERT_EQ(1u, window_.messages.size());
  EXPECT_EQ(std::wstring(L"网络繁忙,请尝试重新启动游戏"), window_.messages[0]);
}
