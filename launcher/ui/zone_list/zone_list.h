// Reading the zone list file zone_info.xml into server records:
//
//   <ServerSection><ZoneList>
//     <Zone id="1" name="...">
//       <Server id="3" name="...">
//         <UpdateServerId>1</UpdateServerId> (zero or more)
//         <Ip/> <Port/> <DumpServerIP/> <DumpServerPort/> <DumpCurrentDir/>
//       </Server> ...
//     </Zone> ...
//   </ZoneList></ServerSection>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zone_record.h"

class MarkupReader;

// Most servers read from one file: list numbers are 16-bit and start at 1.
constexpr std::uint32_t kMaxZoneServers = 0xFFFF;

// Every server of the document in file order, numbered from 1 across zones;
// numbers below kPingSlotCount are also the servers' ping slots. A missing
// value element gives an empty text; overlong texts are cut to their capacity.
std::vector<ZoneRecord> ReadZoneList(MarkupReader* document);

// Loads the file and reads it. A file that cannot be loaded or is not well
// formed logs "init zone list file not exist, filename : " with the path and
// gives no servers.
std::vector<ZoneRecord> LoadZoneListFile(const std::wstring& path);

// A number of the zone list: leading blanks and a sign, then decimal digits up
// to the first other character (none gives 0), cut to 16 bits.
std::uint16_t ParseZoneNumber(const std::wstring& text);
