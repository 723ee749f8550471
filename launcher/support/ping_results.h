// Round-trip results of the server tree's probe threads, indexed by a
// server's ping slot: the tree shows them, the background downloader picks
// the fastest server from them. Each slot is one 32-bit value that probe
// threads write and other threads read without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr std::size_t kPingResultCount = 100;
// Set when a server's probe starts, until its first measurement.
constexpr std::int32_t kPingNotMeasured = -2;
// The probe's failure value: the server did not answer.
constexpr std::int32_t kPingUnreachable = -1;

// Zero at process start, so a slot that no server uses reads 0.
extern std::atomic<std::int32_t> g_pingResults[kPingResultCount];
