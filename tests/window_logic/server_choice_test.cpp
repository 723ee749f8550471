#include "server_choice.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "temp_dir.h"
#include "zone_record.h"

namespace {

ZoneRecord Record(std::uint16_t zone, std::uint16_t server) {
  ZoneRecord record;
  record.zoneId = zone;
  record.serverId = server;
  record.dumpServerAddress = L"dump.example";
  record.dumpServerPort = L"21";
  record.dumpCurrentDir = L"/dump/" + std::to_wstring(server);
  return record;
}

std::wstring Value(const std::wstring& ini, const wchar_t* key) {
  wchar_t text[256] = {};
  GetPrivateProfileStringW(L"ServerSection", key, L"<absent>", text, 256, ini.c_str());
  return text;
}

TEST(ServerChoice, MissingFileGivesTheDefaults) {
  TempDir dir;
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
  ASSERT_TRUE(WriteFileBytes(ini, "[ServerSection]\r\nProxyServerIP=" + std::string(120, 'p') +
                                      "\r\nProxyServerPort=8080\r\nLastZoneId=70000\r\nLastServerId=12\r\n"));
  std::wstring address;
  std::int32_t port = 0;
  ReadProxySetting(ini, address, port);
  EXPECT_EQ(std::wstring(99, L'p'), address);
  EXPECT_EQ(8080, port);
  const LastServerChoice choice = ReadLastServerChoice(ini);
  EXPECT_EQ(4464, choice.zoneId);
  EXPECT_EQ(12, choice.serverId);
}

TEST(ServerChoice, LastMatchingRecordIsSelected) {
  const std::vector<ZoneRecord> records = {Record(1, 1), Record(1, 2), Record(2, 1), Record(2, 1), Record(2, 3)};
  EXPECT_EQ(3, FindLastUsedServer(records, {2, 1}));
  EXPECT_EQ(1, FindLastUsedServer(records, {1, 2}));
  EXPECT_EQ(-1, FindLastUsedServer(records, {3, 1}));
  EXPECT_EQ(-1, FindLastUsedServer({}, {0, 0}));
}

TEST(ServerChoice, SelectionWritesTheFiveKeysExceptWhileUpdating) {
  TempDir dir;
  const std::wstring ini = dir / L"local.ini";
  const ZoneRecord record = Record(3, 12);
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

  const ZoneRecord other = Record(4, 1);
  EXPECT_FALSE(RememberServerChoice(ini, &other, 6));
  EXPECT_EQ(L"12", Value(ini, L"LastServerId"));
}

}  // namespace
