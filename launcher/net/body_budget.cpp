/*
 * Tracks a body's progress and sets its byte limit and progress step from its size.
 */
#include "body_budget.h"

#include <algorithm>

void BodyBudget::Reset() {
  m_taken = 0;
  m_allowed = -1;
  m_step = 1;
  m_furthest = m_mark = 0;
}

void BodyBudget::Begin(std::int32_t size, std::int32_t received) {
  const std::int32_t known = std::max(size, 0);
  m_allowed = kBodyBytesSizeFactor * known + kBodyBytesSlack;
  // A size of 320000 gives a step of 20000 and a limit of 1345536 bytes; tiny bodies get step 1.
  m_step = std::min(std::max(known / kBodyProgressStepDivisor, 1), kBodyProgressStepMax);
  m_furthest = m_mark = received;
}

bool BodyBudget::Advance(std::int32_t received) {
  if (received <= m_furthest) return false;
  m_furthest = received;
  if (m_furthest - m_mark < m_step) return false;
  m_mark = m_furthest;
  return true;
}
