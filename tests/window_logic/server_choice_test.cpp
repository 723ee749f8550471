/*
 * Plays the remembered server choice and the proxy setting through a local.ini on disk, from
 * reading and matching to writing. Tests that touch files do so in a TempDir of their own and read
 * the result back through the profile functions, not through the code that wrote it. The longest
 * test starts one step earlier, at a zone list file, and follows its loaded record into the ini
 * and on to the proxy read of a next start. It also compares log lines, and because the log is
 * shared by the whole process it looks only at lines added after a mark.
 */
#include "server_choice.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "log_lines.h"
#include "logger.h"
#include "temp_dir.h"
#include "zone_list.h"
#include "zone_record.h"

namespace {

// The dump folder is derived from the server id, so server 12 gives "/dump/12" and a mixed-up
// record shows in the written value.
ZoneRecord Record(std::uint16_t zone, std::uint16_t server) {
  ZoneRecord record;
  record.zoneId = zone;
  record.serverId = server;
  record.dumpServerAddress = L"dump.example";
  record.dumpServerPort = L"21";
  record.dumpCurrentDir = L"/dump/" + std::to_wstring(server);
  return record;
}

// The default "<absent>" keeps a missing key apart from a key with an empty value. A test that
// expects L"" therefore also proves that the key is there.
std::wstring Value(const std::wstring& ini, const wchar_t* key) {
  wchar_t text[256] = {};
  GetPrivateProfileStringW(L"ServerSection", key, L"<absent>", text, 256, ini.c_str());
  return text;
}

TEST(ServerChoice, MissingFileGivesTheDefaults) {
  TempDir dir;
  // Both outputs start with values other than the defaults, so the checks prove that the call
  // overwrites them even when there is no file to read.
  std::wstring address = L"x";
  std::int32_t port = 0;
  ReadProxySetting(dir / L"local.ini", address, port);
  EXPECT_EQ(L"", address);
  EXPECT_EQ(-1, port);
  const LastServerChoice choice = ReadLastServerChoice(dir / L"local.ini");
  EXPECT_EQ(0, choice.zoneId);
  EXPECT_EQ(0, choice.serverId);
}

TEST(ServerChoice, ProxyAndLastServerAreRead) {
  TempDir dir;
  const std::wstring ini = dir / L"local.ini";
  // Two values are too large on purpose: a proxy address of 120 characters and a zone id above
  // 65535.
  ASSERT_TRUE(WriteFileBytes(ini, "[ServerSection]\r\nProxyServerIP=" + std::string(120, 'p') +
                                      "\r\nProxyServerPort=8080\r\nLastZoneId=70000\r\nLastServerId=12\r\n"));
  std::wstring address;
  std::int32_t port = 0;
  ReadProxySetting(ini, address, port);
  // An address is cut after 99 characters, not refused.
  EXPECT_EQ(std::wstring(99, L'p'), address);
  EXPECT_EQ(8080, port);
  const LastServerChoice choice = ReadLastServerChoice(ini);
  // The id is cut to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(4464, choice.zoneId);
  EXPECT_EQ(12, choice.serverId);
}

TEST(ServerChoice, LastMatchingRecordIsSelected) {
  const std::vector<ZoneRecord> records = {Record(1, 1), Record(1, 2), Record(2, 1), Record(2, 1), Record(2, 3)};
  // The result is an index into the list, and both ids must match. Zone 2, server 1 stands at
  // index 2 and at index 3, and the later one wins.
  EXPECT_EQ(3, FindLastUsedServer(records, {2, 1}));
  EXPECT_EQ(1, FindLastUsedServer(records, {1, 2}));
  EXPECT_EQ(-1, FindLastUsedServer(records, {3, 1}));
  // An empty list gives -1 even for {0, 0}, the pair that ReadLastServerChoice returns when there
  // is no file.
  EXPECT_EQ(-1, FindLastUsedServer({}, {0, 0}));
}

TEST(ServerChoice, SelectionWritesTheFiveKeysExceptWhileUpdating) {
  TempDir dir;
  const std::wstring ini = dir / L"local.ini";
  const ZoneRecord record = Record(3, 12);
  // Status 6 refuses the choice before anything is written, so the file isn't even created. A null
  // record is refused in the same way at status 0.
  EXPECT_FALSE(RememberServerChoice(ini, &record, 6));
  EXPECT_FALSE(FileExists(ini));
  EXPECT_FALSE(RememberServerChoice(ini, nullptr, 0));
  EXPECT_FALSE(FileExists(ini));

  EXPECT_TRUE(RememberServerChoice(ini, &record, 0));
  EXPECT_EQ(L"3", Value(ini, L"LastZoneId"));
  EXPECT_EQ(L"12", Value(ini, L"LastServerId"));
  EXPECT_EQ(L"dump.example", Value(ini, L"FtpServerIP"));
  EXPECT_EQ(L"21", Value(ini, L"FtpServerPort"));
  EXPECT_EQ(L"/dump/12", Value(ini, L"FtpCurrentDir"));
  const LastServerChoice choice = ReadLastServerChoice(ini);
  EXPECT_EQ(3, choice.zoneId);
  EXPECT_EQ(12, choice.serverId);

  // A refused call must leave the earlier choice whole: LastServerId stays 12 and doesn't become
  // 1.
  const ZoneRecord other = Record(4, 1);
  EXPECT_FALSE(RememberServerChoice(ini, &other, 6));
  EXPECT_EQ(L"12", Value(ini, L"LastServerId"));
}

// The keys of [ServerSection] as the profile functions read them.
std::vector<std::wstring> SectionKeys(const std::wstring& ini) {
  // The section arrives as "key=value" entries, each ended by a NUL, with one more NUL after the
  // last. The loop steps over one entry and its NUL at a time and stops at an empty entry or at
  // the returned length.
  std::vector<wchar_t> buffer(32768, L'\0');
  const DWORD length =
      GetPrivateProfileSectionW(L"ServerSection", buffer.data(), static_cast<DWORD>(buffer.size()), ini.c_str());
  std::vector<std::wstring> keys;
  for (const wchar_t* entry = buffer.data(); entry < buffer.data() + length && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    const std::wstring line = entry;
    keys.push_back(line.substr(0, line.find(L'=')));
  }
  return keys;
}

// The process-wide log, as the launcher writes it.
const std::wstring& LogFolder() {
  // The folder is set up once, on the first call, and its TempDir is never deleted, so the log can
  // be written until the process ends.
  static TempDir* logs = [] {
    TempDir* dir = new TempDir(L"sclog");
    ConfigureLauncherLog(dir->path());
    return dir;
  }();
  static const std::wstring folder = logs->path();
  return folder;
}

TEST(ServerChoice, ZoneListValuesCannotAddKeysToLocalIni) {
  const std::wstring logFile = LogFolder() + L"AutoUpdate.log.1";
  // The comparison below is by position, so the order of these names counts as well as their
  // number.
  const std::vector<std::wstring> fiveKeys = {L"LastZoneId", L"LastServerId", L"FtpServerIP", L"FtpServerPort",
                                              L"FtpCurrentDir"};
  // One dump value at a time carries a line break (as an escape or as
  // written) and a key behind it.
  const struct {
    // The ini key that has to end up empty, the zone list element that carries the bad text, and
    // that text as it stands in the XML.
    const wchar_t* key;
    const char* element;
    const char* text;
  } rows[] = {
      {L"FtpCurrentDir", "DumpCurrentDir", "x&#10;ProxyServerIP=h"},
      {L"FtpCurrentDir", "DumpCurrentDir", "x&#13;&#10;ProxyServerIP=h&#13;&#10;ProxyServerPort=3128"},
      {L"FtpServerIP", "DumpServerIP", "dump&#13;ProxyServerIP=h"},
      {L"FtpServerPort", "DumpServerPort", "21\r\nProxyServerIP=h\r\n[Other]\r\nKey=1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    TempDir dir;
    const std::wstring ini = dir / L"local.ini";
    const std::wstring zoneList = dir / L"zone_info.xml";
    // A server chosen before, whose values must not stay beside the new one.
    ZoneRecord earlier = Record(1, 1);
    // This fills all five keys with usable values first. A bad value that was merely skipped would
    // leave the dump folder "/dump/1" of server 1 beside the ids of server 7.
    ASSERT_TRUE(RememberServerChoice(ini, &earlier, 0));

    const std::string values[][2] = {{"DumpServerIP", "dump.example"},
                                     {"DumpServerPort", "21"},
                                     {"DumpCurrentDir", "/dump/7"}};
    std::string server = "<UpdateServerId>1</UpdateServerId><Ip>10.0.0.1</Ip><Port>7000</Port>";
    for (const auto& value : values) {
      // Only the element named by the row gets the bad text; the other two keep plain values,
      // which must still arrive.
      const std::string text = value[0] == row.element ? row.text : value[1];
      server += "<" + value[0] + ">" + text + "</" + value[0] + ">";
    }
    ASSERT_TRUE(WriteFileBytes(zoneList, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ServerSection><ZoneList>"
                                         "<Zone id=\"3\" name=\"z\"><Server id=\"7\" name=\"s\">" +
                                             server + "</Server></Zone></ZoneList></ServerSection>\r\n"));
    const std::vector<ZoneRecord> records = LoadZoneListFile(zoneList);
    ASSERT_EQ(1u, records.size());
    // Earlier rows have already written to the same log, so the count of lines up to here is kept
    // and cut off again below.
    const std::size_t logMark = LogLines(logFile).size();

    // The row is selected: the window hands its record to this.
    EXPECT_FALSE(RememberServerChoice(ini, &records[0], 0));

    // The false result doesn't mean that nothing was written: the ids and the two good values are
    // stored, and only the bad value is replaced by an empty one.
    EXPECT_EQ(fiveKeys, SectionKeys(ini));
    EXPECT_EQ(L"", Value(ini, row.key));
    EXPECT_EQ(L"3", Value(ini, L"LastZoneId"));
    EXPECT_EQ(L"7", Value(ini, L"LastServerId"));
    for (const auto& value : values) {
      if (value[0] == row.element) continue;
      // Dropping the first four letters turns an element name into its key: "DumpServerIP" becomes
      // "ServerIP", then "FtpServerIP".
      const std::wstring key = L"Ftp" + std::wstring(value[0].begin() + 4, value[0].end());
      EXPECT_EQ(std::wstring(value[1].begin(), value[1].end()), Value(ini, key.c_str()));
    }
    // The next start reads no proxy.
    std::wstring proxy = L"x";
    std::int32_t proxyPort = 0;
    ReadProxySetting(ini, proxy, proxyPort);
    EXPECT_EQ(L"", proxy);
    EXPECT_EQ(-1, proxyPort);

    std::vector<std::wstring> lines = LogLines(logFile);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(logMark));
    // Exactly one line for each refused value, naming the ini key but not repeating the value.
    EXPECT_EQ(std::vector<std::wstring>{L"ERROR:zone list value of " + std::wstring(row.key) +
                                        L" holds a line break or NUL, not written to local.ini"},
              lines);
  }
}

TEST(ServerChoice, ValueHoldingNulIsNotWritten) {
  TempDir dir;
  const std::wstring ini = dir / L"local.ini";
  ZoneRecord record = Record(3, 12);
  // The length has to be given, since a plain literal would end at its first NUL. It is 5 for
  // "/dump", 1 for the NUL and 15 for the rest, 21 together.
  record.dumpCurrentDir = std::wstring(L"/dump\0ProxyServerIP=h", 21);
  EXPECT_FALSE(RememberServerChoice(ini, &record, 0));
  EXPECT_EQ(L"", Value(ini, L"FtpCurrentDir"));
  EXPECT_EQ(L"dump.example", Value(ini, L"FtpServerIP"));
}

}  // namespace
