// How long a download goes on against a server that keeps breaking off.
// A broken read is retried, and the receive failures are counted against the
// download's retry limit; a server could keep them from ever piling up by
// getting a few bytes further each time (and, when it ignores ranges, by
// sending the whole body again from its start each time). Two bounds end
// that, both set by the body's size:
// - the failures start from nothing again only once the body has got a
//   progress step (a sixteenth of its size, at most 64 KiB) beyond where they
//   last did, so the attempts that bring less are counted;
// - the body bytes taken from the server, those sent again included, stay
//   within four times the size plus 64 KiB: room for three full restarts of
//   a server that ignores ranges and breaks off just before the end.
// A link that drops now and then, ranges honoured or not, stays well inside
// both. Pure bookkeeping, kept apart from the sockets.
#pragma once

#include <cstdint>

constexpr std::int32_t kBodyProgressStepMax = 64 * 1024;
constexpr std::int32_t kBodyProgressStepDivisor = 16;
constexpr std::int64_t kBodyBytesSizeFactor = 4;
constexpr std::int64_t kBodyBytesSlack = 64 * 1024;

class BodyBudget {
 public:
  // A new download: nothing taken, the size not known yet.
  void Reset();
  // The body's size is known; the body starts at `received`.
  void Begin(std::int32_t size, std::int32_t received);
  // Body bytes taken from the server, repeated ones too.
  void Take(std::int32_t bytes) { m_taken += bytes > 0 ? bytes : 0; }
  // The body now holds `received` bytes. True when it got a progress step
  // beyond the last such point: the receive failures start again from 0.
  bool Advance(std::int32_t received);
  // More bytes taken than the size allows (never before Begin).
  bool Exhausted() const { return m_allowed >= 0 && m_taken > m_allowed; }

  std::int64_t taken() const { return m_taken; }
  std::int64_t allowed() const { return m_allowed; }
  std::int32_t step() const { return m_step; }

 private:
  std::int64_t m_taken = 0;
  std::int64_t m_allowed = -1;
  std::int32_t m_step = 1;
  std::int32_t m_furthest = 0;
  std::int32_t m_mark = 0;
};
