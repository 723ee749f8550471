/*
 * Counts the file-changing steps under way, by kind, so that a closing launcher or an update run
 * can refuse new ones and wait for the rest. Begin and End keep the counts under one lock, and the
 * two waiting methods set a refusal flag, then recount after each wake.
 */
#include "file_replace_guard.h"

namespace {

DWORD PlainWait(HANDLE handle, DWORD ms) { return WaitForSingleObject(handle, ms); }

}  // namespace

FileReplaceGuard::FileReplaceGuard()
    : m_stepEnded(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_backgroundUnpackEnded(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  InitializeCriticalSection(&m_lock);
}

FileReplaceGuard::~FileReplaceGuard() {
  DeleteCriticalSection(&m_lock);
  if (m_stepEnded) CloseHandle(m_stepEnded);
  if (m_backgroundUnpackEnded) CloseHandle(m_backgroundUnpackEnded);
}

// The flags are tested and the count raised under one hold of the lock, so a waiter either sees
// the step counted or has it refused. Each true needs one End with the same step; a false needs
// none.
bool FileReplaceGuard::Begin(Step step) {
  EnterCriticalSection(&m_lock);
  const bool open = !m_closing && !(step == Step::BackgroundUnpack && m_backgroundShut);
  if (open) ++m_underWay[static_cast<int>(step)];
  LeaveCriticalSection(&m_lock);
  return open;
}

void FileReplaceGuard::End(Step step) {
  EnterCriticalSection(&m_lock);
  --m_underWay[static_cast<int>(step)];
  SetEvent(m_stepEnded);
  if (step == Step::BackgroundUnpack) SetEvent(m_backgroundUnpackEnded);
  LeaveCriticalSection(&m_lock);
}

bool FileReplaceGuard::CloseAndWait(std::uint32_t unpackWaitMs, HandleWait wait) {
  if (!wait) wait = &PlainWait;
  // Unsigned subtraction keeps the elapsed time right across the tick counter's wrap: from
  // 0xFFFFFFF0 to 0x10 is 32 ms.
  const DWORD begin = GetTickCount();
  EnterCriticalSection(&m_lock);
  m_closing = true;
  for (;;) {
    const std::int32_t unpacks =
        m_underWay[static_cast<int>(Step::Unpack)] + m_underWay[static_cast<int>(Step::BackgroundUnpack)];
    const std::int32_t selfReplaces = m_underWay[static_cast<int>(Step::SelfReplace)];
    // Reset under the lock: an End from here on sets it again, so the wait
    // below cannot miss it.
    ResetEvent(m_stepEnded);
    LeaveCriticalSection(&m_lock);
    if (unpacks == 0 && selfReplaces == 0) return true;
    const DWORD elapsed = GetTickCount() - begin;
    // Returning here also keeps the subtraction below from wrapping: with a limit of 5000 and 1200
    // elapsed, the wait is 3800.
    if (selfReplaces == 0 && elapsed >= unpackWaitMs) return false;
    // A self-replacement is waited for whatever the time; unpacks only
    // until the limit.
    wait(m_stepEnded, selfReplaces > 0 ? INFINITE : unpackWaitMs - elapsed);
    EnterCriticalSection(&m_lock);
  }
}

// Waits without a limit, so a thread that is itself inside a background unpack must not call it.
// Its own event keeps its resets from swallowing a wake meant for CloseAndWait.
void FileReplaceGuard::ShutBackgroundUnpacks() {
  EnterCriticalSection(&m_lock);
  m_backgroundShut = true;
  for (;;) {
    const std::int32_t underWay = m_underWay[static_cast<int>(Step::BackgroundUnpack)];
    // As in CloseAndWait: an End after the reset sets it again.
    ResetEvent(m_backgroundUnpackEnded);
    LeaveCriticalSection(&m_lock);
    if (underWay == 0) return;
    WaitForSingleObject(m_backgroundUnpackEnded, INFINITE);
    EnterCriticalSection(&m_lock);
  }
}

bool FileReplaceGuard::closing() const {
  EnterCriticalSection(&m_lock);
  const bool closing = m_closing;
  LeaveCriticalSection(&m_lock);
  return closing;
}

// A snapshot: the count may change as soon as the lock is released.
std::int32_t FileReplaceGuard::inProgress(Step step) const {
  EnterCriticalSection(&m_lock);
  const std::int32_t count = m_underWay[static_cast<int>(step)];
  LeaveCriticalSection(&m_lock);
  return count;
}

bool FileReplaceGuard::anyInProgress() const {
  EnterCriticalSection(&m_lock);
  bool any = false;
  for (const std::int32_t count : m_underWay) any = any || count > 0;
  LeaveCriticalSection(&m_lock);
  return any;
}
