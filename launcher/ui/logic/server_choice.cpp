#include "server_choice.h"

#include <windows.h>

#include "logger.h"
#include "update_status.h"
#include "zone_record.h"

const wchar_t kServerSection[] = L"ServerSection";

namespace {

constexpr DWORD kProxyAddressCapacity = 100;  // with the terminator

bool WriteKey(const std::wstring& iniPath, const wchar_t* key, const std::wstring& value) {
  return WritePrivateProfileStringW(kServerSection, key, value.c_str(), iniPath.c_str()) != 0;
}

// A value from the zone list. In local.ini a line break ends the value and
// the next line would be read as a key of its own ("ProxyServerIP=..."), and
// a NUL would cut the value: such a value is not written. The key is emptied
// instead, so that it never pairs the previous server's value with this one.
bool WriteServerValue(const std::wstring& iniPath, const wchar_t* key, const std::wstring& value) {
  if (value.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos) return WriteKey(iniPath, key, value);
  LogError() << L"zone list value of " << key << L" holds a line break or NUL, not written to local.ini";
  WriteKey(iniPath, key, std::wstring());
  return false;
}

}  // namespace

void ReadProxySetting(const std::wstring& iniPath, std::wstring& address, std::int32_t& port) {
  wchar_t text[kProxyAddressCapacity] = {};
  GetPrivateProfileStringW(kServerSection, L"ProxyServerIP", L"", text, kProxyAddressCapacity, iniPath.c_str());
  address = text;
  port = static_cast<std::int32_t>(GetPrivateProfileIntW(kServerSection, L"ProxyServerPort", -1, iniPath.c_str()));
}

LastServerChoice ReadLastServerChoice(const std::wstring& iniPath) {
  LastServerChoice choice;
  choice.zoneId = static_cast<std::uint16_t>(GetPrivateProfileIntW(kServerSection, L"LastZoneId", 0, iniPath.c_str()));
  choice.serverId =
      static_cast<std::uint16_t>(GetPrivateProfileIntW(kServerSection, L"LastServerId", 0, iniPath.c_str()));
  return choice;
}

std::int32_t FindLastUsedServer(const std::vector<ZoneRecord>& records, const LastServerChoice& choice) {
  std::int32_t found = -1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].zoneId == choice.zoneId && records[i].serverId == choice.serverId) {
      found = static_cast<std::int32_t>(i);
    }
  }
  return found;
}

bool RememberServerChoice(const std::wstring& iniPath, const ZoneRecord* record, std::int32_t updateStatus) {
  if (record == nullptr || updateStatus == kStatusUpdating) return false;
  bool written = WriteKey(iniPath, L"LastZoneId", std::to_wstring(record->zoneId));
  written = WriteKey(iniPath, L"LastServerId", std::to_wstring(record->serverId)) && written;
  written = WriteServerValue(iniPath, L"FtpServerIP", record->dumpServerAddress) && written;
  written = WriteServerValue(iniPath, L"FtpServerPort", record->dumpServerPort) && written;
  written = WriteServerValue(iniPath, L"FtpCurrentDir", record->dumpCurrentDir) && written;
  return written;
}
