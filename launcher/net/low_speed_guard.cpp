/*
 * Judges a download's speed from tick counts given by the caller: Begin starts the clock,
 * AllowRead comes before a read and Count after it, and a verdict of too slow stands until the
 * next Begin.
 */
#include "low_speed_guard.h"

void LowSpeedGuard::Begin(const LowSpeedLimit& limit, std::uint32_t now) {
  m_limit = limit;
  m_markTick = now;
  m_bytesSinceMark = 0;
  m_tooSlow = false;
}

bool LowSpeedGuard::AllowRead(std::uint32_t now, std::uint32_t* waitMs) {
  if (m_tooSlow) return false;
  if (!enabled()) return true;
  // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives 32.
  const std::uint32_t elapsed = now - m_markTick;
  if (elapsed >= m_limit.periodMs) {
    m_tooSlow = true;
    return false;
  }
  const std::uint32_t left = m_limit.periodMs - elapsed;
  if (*waitMs == 0 || *waitMs > left) *waitMs = left;
  return true;
}

bool LowSpeedGuard::Count(std::uint32_t bytes, std::uint32_t now) {
  if (m_tooSlow) return false;
  if (!enabled()) return true;
  // Below the limit's count before the addition, so no overflow.
  if (bytes >= m_limit.bytes - m_bytesSinceMark) {
    m_markTick = now;
    m_bytesSinceMark = 0;
    return true;
  }
  m_bytesSinceMark += bytes;
  if (now - m_markTick >= m_limit.periodMs) m_tooSlow = true;
  return !m_tooSlow;
}
