// The largest server files of each kind that the launcher takes whole: it
// reads them into memory, or reads them whole from disk once they are
// fetched. Each cap leaves ample room above real data (a digest list of
// 200,000 files, a zone list of 5,000 servers), yet a server that declares
// or sends more is refused at once instead of being waited on while the
// launcher's memory grows. The game's packages are not capped: they stream to
// disk.
#pragma once

#include <cstdint>

// current_version.xml: three short elements.
constexpr std::int32_t kVersionFileCap = 1024 * 1024;
// zone_info_sha1.xml: one digest.
constexpr std::int32_t kZoneListDigestCap = 64 * 1024;
// zone_info.xml: a few hundred bytes per server; 16 MiB is over 3,000 bytes
// for each of 5,000 servers.
constexpr std::int32_t kZoneListCap = 16 * 1024 * 1024;
// hashfile.ini: a path and an MD5 per installed file, about 100 bytes; 64 MiB
// is over 300 bytes for each of 200,000 files.
constexpr std::int32_t kDigestListCap = 64 * 1024 * 1024;
// The package of UpgradeResList.ini: one path per resource file.
constexpr std::int32_t kResourceListCap = 64 * 1024 * 1024;
