// What the background downloader learns from the window side, kept as a copy
// of the zone list that its own thread can read at any time: the update-server
// ids of the server used last, each listed server's ids by list number, and
// the probes' round trips. The main window refreshes it after every load of
// the zone list.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "back_downloader.h"

struct ZoneRecord;

class ZoneListBackDownloadServers : public IBackDownloadServers {
 public:
  // After a load: every listed server, and the ids of the server that matched
  // the last used one. `lastUpdateServerIds` null keeps the earlier ids (a
  // load without a match leaves them as they were).
  void Update(const std::vector<ZoneRecord>& records, const std::vector<std::uint16_t>* lastUpdateServerIds);

  std::vector<std::uint16_t> LastUpdateServerIds() override;
  // g_pingResults at the slot; -2 (not measured) for a slot outside the table.
  std::int32_t PingResult(std::uint16_t slot) override;
  // Any listed server, whether or not its row is scrolled into view.
  bool FindUpdateServerIds(std::uint16_t listNumber, std::vector<std::uint16_t>& ids) override;

 private:
  std::mutex lock_;
  std::vector<std::uint16_t> lastIds_;
  std::unordered_map<std::uint16_t, std::vector<std::uint16_t>> idsByListNumber_;
};
