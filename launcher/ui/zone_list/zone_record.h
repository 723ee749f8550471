// One game server of the zone list. The server tree's row record begins with
// it; the selected record gives the update servers to try, and its name,
// address and port go onto the game's command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Probe slots of the server tree: a record's ping slot indexes tables of this
// many entries; kNoPingSlot marks a record without one.
constexpr std::uint16_t kPingSlotCount = 100;
constexpr std::uint16_t kNoPingSlot = 0xFFFF;

// Longest texts kept from the file, in UTF-16 characters; longer texts are cut.
constexpr std::size_t kZoneNameCapacity = 127;
constexpr std::size_t kZoneAddressCapacity = 255;  // a host name has at most 253
constexpr std::size_t kZonePortCapacity = 15;
constexpr std::size_t kZoneFolderCapacity = 259;   // MAX_PATH less the terminator
// Most update-server ids kept per server; there are only four update servers.
constexpr std::size_t kMaxUpdateServerIds = 16;

struct ZoneRecord {
  ZoneRecord() = default;

  std::uint16_t zoneId = 0;
  // Running number of the server in the file, from 1, counting across zones.
  std::uint16_t listNumber = 0;
  std::uint16_t serverId = 0;
  std::wstring name;
  std::wstring address;
  std::wstring port;  // kept as text
  std::wstring dumpServerAddress;
  std::wstring dumpServerPort;
  std::wstring dumpCurrentDir;
  std::uint16_t pingSlot = kNoPingSlot;
  // In the order in which they are tried.
  std::vector<std::uint16_t> updateServerIds;
};
