// The low-speed limit of a download: a server that sends less than a given
// number of bytes within a given time is not waited on any longer. Each read
// gets a byte from a trickling server, so no read time-out ever trips; this
// judges the download as a whole, across its requests and their retries.
#pragma once

#include <cstdint>

struct LowSpeedLimit {
  std::uint32_t bytes = 0;     // at least this many bytes ...
  std::uint32_t periodMs = 0;  // ... within this time; 0 for either: no limit
};

// Pure bookkeeping on tick counts (milliseconds, wrapping). The clock starts
// with the download; every time the bytes since the last mark reach the
// limit's count, a new mark is set. The download is too slow once the
// limit's time has passed since the last mark with fewer bytes than that.
class LowSpeedGuard {
 public:
  void Begin(const LowSpeedLimit& limit, std::uint32_t now);

  // Before a read that begins at `now`: false when the download is too slow
  // already. Otherwise `waitMs` (the read's own time-out; 0 waits without
  // end) is shortened to the moment the download would become too slow, so
  // a silent server is judged on time.
  bool AllowRead(std::uint32_t now, std::uint32_t* waitMs);
  // A read that ended at `now` with `bytes` (0 for a failed read); false
  // when the download is too slow. A read that completes the count is in
  // time.
  bool Count(std::uint32_t bytes, std::uint32_t now);

  bool tooSlow() const { return m_tooSlow; }
  const LowSpeedLimit& limit() const { return m_limit; }

 private:
  bool enabled() const { return m_limit.bytes > 0 && m_limit.periodMs > 0; }

  LowSpeedLimit m_limit;
  std::uint32_t m_markTick = 0;
  std::uint32_t m_bytesSinceMark = 0;
  bool m_tooSlow = false;
};
