// Single-file fetch, server bases and the version file against the loopback
// HTTP server that run_update_test.sh starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "download_result.h"
#include "file_bytes.h"
#include "file_container.h"
#include "hash_list.h"
#include "memory_container.h"
#include "profile_section.h"
#include "server_file_caps.h"
#include "server_files.h"
#include "single_file_fetch.h"
#include "update_control.h"

namespace {

// An unset variable gives an empty string, because a wstring cannot be built from the null that
// _wgetenv returns for it. SetUp takes an empty value as a reason to skip.
std::wstring Environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

// Narrows each character on its own, so only ASCII comes through unchanged.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Host name of an absolute address.
std::wstring HostOf(const std::wstring& url) {
  const std::wstring scheme = L"http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return L"";
  return url.substr(scheme.size(), url.find(L'/', scheme.size()) - scheme.size());
}

TEST(ServerBaseTable, CompiledTableFollowsTheServerLayout) {
  const struct {
    const wchar_t* path;  // after the host
    char host;            // '-' for no address
  } layout[kServerBaseCount] = {
      {L"/vokl_mini/serverlist/", 'A'}, {L"/vokl_mini/serverlist/", 'B'}, {L"", '-'},
      {L"/vokl_mini/exefile", 'A'},     {L"/vokl_mini/exefile", 'B'},     {L"/vokl_test/test_exefile", 'A'},
      {L"", '-'},                       {L"/vokl_mini/", 'C'},            {L"/vokl_mini/", 'D'},
      {L"/vokl_test/test_resourcefile/", 'A'},
  };
  // One slot for each letter from 'A' to 'D'. The first entry with a letter fills its slot and
  // later ones must match it: entry 0 sets 'A', and entries 3, 5 and 9 are compared with it.
  std::wstring hosts[4];
  for (std::size_t i = 0; i < kServerBaseCount; ++i) {
    SCOPED_TRACE(i);
    const std::wstring entry = kServerBaseUrls[i];
    if (layout[i].host == '-') {
      EXPECT_EQ(L"", entry);
      continue;
    }
    const std::wstring host = HostOf(entry);
    ASSERT_FALSE(host.empty()) << Narrow(entry);
    EXPECT_EQ(L"http://" + host + layout[i].path, entry);
    std::wstring& expected = hosts[layout[i].host - 'A'];
    if (expected.empty()) expected = host;
    EXPECT_EQ(expected, host);
  }
}

// Each kind of base starts at its own place in the one table: update id 3 is entry 5, resource id
// 1 is entry 7. Update id 0 succeeds with an empty base, so success alone does not mean there is
// an address.
TEST(ServerBaseTable, LookupByServerId) {
  std::wstring base = L"unchanged";
  EXPECT_TRUE(GetUpdateBaseUrl(0, base));
  EXPECT_EQ(L"", base);
  EXPECT_TRUE(GetUpdateBaseUrl(3, base));
  EXPECT_EQ(kServerBaseUrls[5], base);
  EXPECT_TRUE(GetResourceBaseUrl(1, base));
  EXPECT_EQ(kServerBaseUrls[7], base);
  base = L"unchanged";
  EXPECT_FALSE(GetUpdateBaseUrl(4, base));
  EXPECT_FALSE(GetResourceBaseUrl(65535, base));
  EXPECT_EQ(L"unchanged", base);
  EXPECT_EQ(kServerBaseUrls[1], GetZoneListBaseUrl(1));
  EXPECT_EQ(L"", GetZoneListBaseUrl(2));
}

// The elements are looked for in a fixed order, with others allowed between them. A hash placed
// first is therefore missed while both versions are still found, and elements nested in an outer
// one are not seen at all.
TEST(VersionFileText, ElementsInOrderAtTheTopLevel) {
  const struct {
    const wchar_t* text;
    bool complete;
    const wchar_t* version;  // null: not found
    const wchar_t* resVersion;
    const wchar_t* hash;
  } cases[] = {
      {L"<lastversionnum>v7</lastversionnum><lastresversionnum>r2</lastresversionnum>"
       L"<hashfilehash>ab12</hashfilehash>",
       true, L"v7", L"r2", L"ab12"},
      {L"<?xml version=\"1.0\"?><notice>x</notice><lastversionnum>v7</lastversionnum><other/>"
       L"<lastresversionnum>r2</lastresversionnum><hashfilehash>ab12</hashfilehash>",
       true, L"v7", L"r2", L"ab12"},
      {L"<hashfilehash>ab12</hashfilehash><lastversionnum>v7</lastversionnum>"
       L"<lastresversionnum>r2</lastresversionnum>",
       false, L"v7", L"r2", nullptr},
      {L"<version><lastversionnum>v7</lastversionnum><lastresversionnum>r2</lastresversionnum>"
       L"<hashfilehash>ab12</hashfilehash></version>",
       false, nullptr, nullptr, nullptr},
      {L"not xml at all", false, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    const CurrentVersion found = ParseCurrentVersion(c.text);
    EXPECT_EQ(c.complete, found.complete());
    EXPECT_EQ(c.version != nullptr, found.hasLastVersionNum);
    EXPECT_EQ(c.resVersion != nullptr, found.hasLastResVersionNum);
    EXPECT_EQ(c.hash != nullptr, found.hasHashFileHash);
    EXPECT_EQ(c.version ? c.version : L"", found.lastVersionNum);
    EXPECT_EQ(c.resVersion ? c.resVersion : L"", found.lastResVersionNum);
    EXPECT_EQ(c.hash ? c.hash : L"", found.hashFileHash);
  }
}

// A table of bases on the loopback server.
class LoopbackServerTest : public testing::Test {
 protected:
  void SetUp() override {
    port_ = Environment(L"UPDATE_TEST_HTTP_PORT");
    www_ = Environment(L"UPDATE_TEST_WWW");
    if (port_.empty() || www_.empty()) GTEST_SKIP() << "run through run_update_test.sh";
    origin_ = L"http://127.0.0.1:" + port_;
    // Same order as the compiled table, so the lookups by id work unchanged. The update bases end
    // without a slash and the resource bases with one.
    const std::wstring entries[kServerBaseCount] = {
        origin_ + L"/zone1/", origin_ + L"/zone2/", L"",  origin_ + L"/upd1", origin_ + L"/upd2",
        origin_ + L"/upd3",   L"",                   origin_ + L"/res1/", origin_ + L"/res2/", origin_ + L"/res3/"};
    // table_ keeps bare pointers, so the text has to live in the member entries_: the local array
    // is gone when SetUp returns, while g_serverBaseUrls goes on pointing at table_.
    for (std::size_t i = 0; i < kServerBaseCount; ++i) {
      entries_[i] = entries[i];
      table_[i] = entries_[i].c_str();
    }
    g_serverBaseUrls = table_;
    control_.SetLastVersionNum(L"old version");
    control_.SetLastResVersionNum(L"old res version");
    control_.SetHashFileHash(L"old hash");
  }
  // These are globals that outlive the fixture. Left alone, the table pointer would dangle once
  // table_ is destroyed, and a later fetch would still go through the proxy.
  void TearDown() override {
    g_serverBaseUrls = kServerBaseUrls;
    g_proxyServerIp.clear();
    g_proxyServerPort = -1;
  }

  // Makes each parent folder before the write: "upd1\v3\hashfile.ini" makes "upd1", then
  // "upd1\v3". www_ is joined as it stands, so it has to end in a separator. A failed ASSERT
  // leaves this function only, and the test goes on.
  void Serve(const std::wstring& relative, const std::string& bytes) {
    std::wstring path = www_ + relative;
    for (std::size_t i = www_.size(); i < path.size(); ++i) {
      if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
    ASSERT_TRUE(WriteFileBytes(path, bytes));
  }
  // Whether the server has seen this request line; without a proxy the
  // request line, too, holds the absolute address.
  bool Requested(const std::string& requestLine) const {
    // The log is read anew on each call. The added newline ties the match to the end of the line,
    // so a longer line that starts alike does not count.
    return ReadFileBytes(Environment(L"UPDATE_TEST_HTTP_LOG")).find(requestLine + "\n") != std::string::npos;
  }
  std::string Get(const std::string& path) const { return "GET " + Narrow(origin_) + path + " HTTP/1.1"; }

  std::wstring port_, www_, origin_;
  std::wstring entries_[kServerBaseCount];
  const wchar_t* table_[kServerBaseCount];
  UpdateControl control_;
};

TEST_F(LoopbackServerTest, FetchTurnsBackslashesIntoSlashes) {
  Serve(L"upd1\\v3\\hashfile.ini", "[HASH]\r\na.dat=00\r\n");
  std::wstring base;
  ASSERT_TRUE(GetUpdateBaseUrl(1, base));
  MemoryContainer memory;
  ASSERT_EQ(Success_Download, HttpFetchFile(&memory, base + L"\\v3\\hashfile.ini"));
  EXPECT_EQ("[HASH]\r\na.dat=00\r\n", std::string(memory.GetData(), memory.GetDataSize()));
  EXPECT_TRUE(Requested(Get("/upd1/v3/hashfile.ini")));
}

TEST_F(LoopbackServerTest, LargeFileIntoAFileSink) {
  std::string body;
  for (int i = 0; i < 200000; ++i) body += static_cast<char>('a' + (i * 7) % 26);
  Serve(L"res1\\r2\\data\\a.pak", body);
  const std::wstring target = www_ + L"fetched.pak";
  std::wstring base;
  ASSERT_TRUE(GetResourceBaseUrl(1, base));
  std::int32_t result;
  {
    // The container is closed and destroyed before the file is read back, so the comparison sees
    // what reached the disk.
    FileContainer file(target);
    result = HttpFetchFile(&file, base + L"\\r2\\data\\a.pak");
    file.Close();
  }
  EXPECT_EQ(Success_Download, result);
  EXPECT_TRUE(body == ReadFileBytes(target));
  // The resource base ends in "/", so the address holds "//".
  EXPECT_TRUE(Requested(Get("/res1//r2/data/a.pak")));
}

TEST_F(LoopbackServerTest, ProxySetGoesThroughTheProxyWithTheAbsoluteAddress) {
  Serve(L"upd2\\proxied.txt", "through the proxy");
  g_proxyServerIp = L"127.0.0.1";
  g_proxyServerPort = std::stoi(port_);
  MemoryContainer memory;
  // Names under "invalid" are reserved and do not resolve, so the fetch can succeed only by
  // connecting to the proxy. The loopback server plays the proxy and finds the file by the path in
  // the address.
  ASSERT_EQ(Success_Download, HttpFetchFile(&memory, L"http://update-host.invalid/upd2\\proxied.txt"));
  EXPECT_EQ("through the proxy", std::string(memory.GetData(), memory.GetDataSize()));
  EXPECT_TRUE(Requested("GET http://update-host.invalid/upd2/proxied.txt HTTP/1.1"));
}

TEST_F(LoopbackServerTest, FetchFileToStringJoinsBaseAndName) {
  // The count of 30 covers the element's 21 characters, the null and the 8 of "trailing"; without
  // it the served file would end before the null. The fetched text is cut there.
  Serve(L"zone1\\zone_info_sha1.xml", std::string("<sha1>0123ABCD</sha1>\0trailing", 30));
  std::wstring text;
  ASSERT_TRUE(FetchFileToString(GetZoneListBaseUrl(0), L"zone_info_sha1.xml", text, kZoneListDigestCap));
  EXPECT_EQ(L"<sha1>0123ABCD</sha1>", text);
  EXPECT_TRUE(Requested(Get("/zone1/zone_info_sha1.xml")));

  // A failed fetch empties the text and does not leave the earlier one in it.
  text = L"previous";
  EXPECT_FALSE(FetchFileToString(GetZoneListBaseUrl(1), L"zone_info_sha1.xml", text, kZoneListDigestCap));
  EXPECT_EQ(L"", text);
}

// Each element found is stored even when the result is false: with the hash placed first, both
// versions are stored and the old hash stays. A null byte ends the text, so elements behind it are
// not found.
TEST_F(LoopbackServerTest, VersionFileStoresWhatItFinds) {
  const struct {
    std::string body;
    bool result;
    const wchar_t* version;  // what the caller and the controller hold afterwards
    const wchar_t* resVersion;
    const wchar_t* hash;
  } cases[] = {
      {"<lastversionnum>v7</lastversionnum>\r\n<lastresversionnum>r2</lastresversionnum>\r\n"
       "<hashfilehash>0A1B</hashfilehash>\r\n",
       true, L"v7", L"r2", L"0A1B"},
      {"<hashfilehash>0A1B</hashfilehash><lastversionnum>v7</lastversionnum>"
       "<lastresversionnum>r2</lastresversionnum>",
       false, L"v7", L"r2", L"old hash"},
      {"<v><lastversionnum>v7</lastversionnum><lastresversionnum>r2</lastresversionnum>"
       "<hashfilehash>0A1B</hashfilehash></v>",
       false, L"old version", L"old res version", L"old hash"},
      {std::string("<lastversionnum>v7</lastversionnum>") + '\0' +
           "<lastresversionnum>r2</lastresversionnum><hashfilehash>0A1B</hashfilehash>",
       false, L"v7", L"old res version", L"old hash"},
      // Saved as UTF-8 by a text editor: a byte order mark before the first
      // element, whose "<" code page 936 would join to the mark's last byte.
      {"\xEF\xBB\xBF<lastversionnum>v7</lastversionnum><lastresversionnum>r2</lastresversionnum>"
       "<hashfilehash>0A1B</hashfilehash>",
       true, L"v7", L"r2", L"0A1B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // control_ lives through the whole loop, so its old values are put back for each case.
    // Otherwise the hash stored by the first case would still be there in the second, which
    // expects "old hash".
    SetUp();
    Serve(L"upd3\\current_version.xml", c.body);
    std::wstring version = L"old version";
    EXPECT_EQ(c.result, FetchCurrentVersion(3, version, control_));
    EXPECT_EQ(c.version, version);
    EXPECT_EQ(c.version, control_.GetLastVersionNum());
    EXPECT_EQ(c.resVersion, control_.GetLastResVersionNum());
    EXPECT_EQ(c.hash, control_.GetHashFileHash());
  }
  EXPECT_TRUE(Requested(Get("/upd3/current_version.xml")));
}

TEST_F(LoopbackServerTest, VersionFileFailuresTouchNothing) {
  // Id 0 has an empty base and ids from 4 have none: the address has no
  // scheme. Server id 2's base serves no version file.
  for (std::uint16_t id : {0, 4, 2}) {
    SCOPED_TRACE(id);
    std::wstring version = L"caller's";
    EXPECT_FALSE(FetchCurrentVersion(id, version, control_));
    EXPECT_EQ(L"caller's", version);
    EXPECT_EQ(L"old version", control_.GetLastVersionNum());
    EXPECT_EQ(L"old res version", control_.GetLastResVersionNum());
    EXPECT_EQ(L"old hash", control_.GetHashFileHash());
  }
}

TEST_F(LoopbackServerTest, AVersionFileBeyondItsCapIsRefusedAtOnce) {
  // Three elements padded with a comment to the cap, and to one byte more.
  const std::string elements =
      "<lastversionnum>v7</lastversionnum><lastresversionnum>r2</lastresversionnum><hashfilehash>0A1B</hashfilehash>";
  for (const std::int32_t size : {kVersionFileCap, kVersionFileCap + 1}) {
    SCOPED_TRACE(size);
    SetUp();
    // The 7 is the length of the comment's opening and closing marks, 4 and 3, so the file has
    // exactly size bytes.
    Serve(L"upd3\\current_version.xml",
          elements + "<!--" + std::string(std::size_t(size) - elements.size() - 7, ' ') + "-->");
    std::wstring version = L"old version";
    // The cap itself is still allowed. One byte more stores nothing, and the result code tells
    // this refusal from other failures.
    const bool refused = size > kVersionFileCap;
    std::int32_t result = 0;
    EXPECT_EQ(!refused, FetchCurrentVersion(3, version, control_, &result));
    EXPECT_EQ(refused ? Error_TooLarge : Success_Download, result);
    EXPECT_EQ(refused ? L"old version" : L"v7", control_.GetLastVersionNum());
    EXPECT_EQ(refused ? L"old hash" : L"0A1B", control_.GetHashFileHash());
  }
}

TEST_F(LoopbackServerTest, ADigestListOfTwoHundredThousandFilesArrivesWholeAndReads) {
  // Paths as a game's are named, in code page 936.
  std::string list = "[HASH]\r\n";
  // The longest line takes 71 bytes with its line end, well inside the buffer. All 200000 lines
  // and the section header come to 14100008 bytes.
  char line[160];
  for (int i = 0; i < 200000; ++i) {
    std::snprintf(line, sizeof line, "data/\xBD\xC7\xC9\xAB/\xD7\xB0\xB1\xB8/%s/item_%06d.dds=%08x%08x%08x%08x\r\n",
                  i % 2 ? "\xCE\xE4\xC6\xF7" : "armor", i, i, i * 7, i * 13, i * 31);
    list += line;
  }
  // Checks the test's own data: a list over the cap would be refused for its size, and the fetch
  // below could not succeed.
  ASSERT_LT(list.size(), std::size_t(kDigestListCap));
  Serve(L"upd1\\v3\\hashfile.ini", list);
  const std::wstring target = www_ + L"fetched_hashfile.ini";
  std::int32_t result;
  {
    FileContainer file(target);
    result = HttpFetchCappedFile(&file, origin_ + L"/upd1/v3/hashfile.ini", kDigestListCap);
    file.Close();
  }
  ASSERT_EQ(Success_Download, result);
  EXPECT_TRUE(list == ReadFileBytes(target));
  EXPECT_EQ(200000u, ParseHashListKeys(ReadProfileSection(target, kHashListSection)).size());
}

}  // namespace
