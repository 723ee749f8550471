/*
 * Checks what ZoneListBackDownloadServers answers from the zone list and from the global ping
 * table. Update replaces the listed servers each time, but the last used ids only when it is given
 * some. Lookups go by list number, round trips by ping slot.
 */
#include "back_download_servers.h"

#include <gtest/gtest.h>

#include <vector>

#include "ping_results.h"
#include "zone_record.h"

namespace {

// Below 100 the list number is also the ping slot; 150 gets kNoPingSlot, yet its update servers
// must still be found.
ZoneRecord Record(std::uint16_t listNumber, std::vector<std::uint16_t> ids) {
  ZoneRecord record;
  record.listNumber = listNumber;
  record.pingSlot = listNumber < 100 ? listNumber : kNoPingSlot;
  record.updateServerIds = std::move(ids);
  return record;
}

TEST(ZoneListBackDownloadServers, ListedServersAndTheLastUsedOne) {
  ZoneListBackDownloadServers servers;
  std::vector<std::uint16_t> ids = {9};
  EXPECT_TRUE(servers.LastUpdateServerIds().empty());
  EXPECT_FALSE(servers.FindUpdateServerIds(1, ids));
  // A failed lookup leaves the caller's ids as they were.
  EXPECT_EQ(std::vector<std::uint16_t>{9}, ids);

  const std::vector<std::uint16_t> last = {2, 1};
  servers.Update({Record(1, {1}), Record(2, {2, 1}), Record(150, {3})}, &last);
  EXPECT_EQ(last, servers.LastUpdateServerIds());
  ASSERT_TRUE(servers.FindUpdateServerIds(2, ids));
  EXPECT_EQ((std::vector<std::uint16_t>{2, 1}), ids);
  ASSERT_TRUE(servers.FindUpdateServerIds(150, ids));
  EXPECT_EQ(std::vector<std::uint16_t>{3}, ids);

  // A reload without a match keeps the last ids; servers no longer listed
  // are not found.
  servers.Update({Record(1, {3})}, nullptr);
  EXPECT_EQ(last, servers.LastUpdateServerIds());
  EXPECT_FALSE(servers.FindUpdateServerIds(2, ids));
  ASSERT_TRUE(servers.FindUpdateServerIds(1, ids));
  EXPECT_EQ(std::vector<std::uint16_t>{3}, ids);
}

TEST(ZoneListBackDownloadServers, RoundTripsComeFromTheProbeTable) {
  ZoneListBackDownloadServers servers;
  g_pingResults[5].store(33);
  EXPECT_EQ(33, servers.PingResult(5));
  EXPECT_EQ(kPingNotMeasured, servers.PingResult(100));
  EXPECT_EQ(kPingNotMeasured, servers.PingResult(0xFFFF));
  // The table outlives the test, so the slot is put back to 0.
  g_pingResults[5].store(0);
}

}  // namespace
