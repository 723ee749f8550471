// The launcher's settings file local.ini, section ServerSection: the proxy it
// passes on, and the server the player chose last, which the zone list
// selects again at the next start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZoneRecord;

extern const wchar_t kServerSection[];

// ProxyServerIP (empty without, at most 99 characters) and ProxyServerPort
// (-1 without).
void ReadProxySetting(const std::wstring& iniPath, std::wstring& address, std::int32_t& port);

struct LastServerChoice {
  std::uint16_t zoneId = 0;
  std::uint16_t serverId = 0;
};

// LastZoneId and LastServerId (0 when absent), their low 16 bits.
LastServerChoice ReadLastServerChoice(const std::wstring& iniPath);

// The record to select after a load: the last one whose zone and server ids
// match; -1 when none does.
std::int32_t FindLastUsedServer(const std::vector<ZoneRecord>& records, const LastServerChoice& choice);

// Remembers a selected server: LastZoneId, LastServerId, FtpServerIP,
// FtpServerPort and FtpCurrentDir, in this order. Nothing for no record or
// while an update runs (status 6). A dump server value holding CR, LF or NUL
// could add keys to the file: it is not written (ERROR line naming the key),
// its key is left empty and the result is false. True when the five keys were
// written.
bool RememberServerChoice(const std::wstring& iniPath, const ZoneRecord* record, std::int32_t updateStatus);
