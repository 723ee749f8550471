/*
 * Holds a mutex-guarded copy of the zone list's server ids, which Update replaces and the lookups
 * hand out as copies, so no caller keeps a reference into guarded data. PingResult reads a
 * separate table of atomics and takes no lock.
 */
#include "back_download_servers.h"

#include "ping_results.h"
#include "zone_record.h"

void ZoneListBackDownloadServers::Update(const std::vector<ZoneRecord>& records,
                                         const std::vector<std::uint16_t>* lastUpdateServerIds) {
  // Filled before the lock is taken, so readers wait only for the swap; the old map is destroyed
  // after the guard has released the lock. If two records share a list number, the later one wins.
  std::unordered_map<std::uint16_t, std::vector<std::uint16_t>> idsByListNumber;
  for (const ZoneRecord& record : records) idsByListNumber[record.listNumber] = record.updateServerIds;
  std::lock_guard<std::mutex> guard(lock_);
  idsByListNumber_.swap(idsByListNumber);
  if (lastUpdateServerIds != nullptr) lastIds_ = *lastUpdateServerIds;
}

std::vector<std::uint16_t> ZoneListBackDownloadServers::LastUpdateServerIds() {
  std::lock_guard<std::mutex> guard(lock_);
  return lastIds_;
}

std::int32_t ZoneListBackDownloadServers::PingResult(std::uint16_t slot) {
  return slot < kPingResultCount ? g_pingResults[slot].load() : kPingNotMeasured;
}

bool ZoneListBackDownloadServers::FindUpdateServerIds(std::uint16_t listNumber, std::vector<std::uint16_t>& ids) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = idsByListNumber_.find(listNumber);
  if (found == idsByListNumber_.end()) return false;
  ids = found->second;
  return true;
}
