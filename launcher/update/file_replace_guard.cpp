/*
 * Counts the steps in progress, by kind, under one lock, so that a closing thread can refuse new
 * ones and wait for the rest. Begin raises a count unless closing has started, End lowers it and
 * signals an event, and CloseAndWait sleeps on that event between looks at the counts. End belongs
 * only after a Begin that returned true.
 */
#include "file_replace_guard.h"

namespace {

DWORD PlainWait(HANDLE handle, DWORD ms) { return WaitForSingleObject(handle, ms); }

}  // namespace

// Manual-reset: once set, the event stays set until CloseAndWait resets it.
FileReplaceGuard::FileReplaceGuard() : m_stepEnded(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  InitializeCriticalSection(&m_lock);
}

FileReplaceGuard::~FileReplaceGuard() {
  DeleteCriticalSection(&m_lock);
  if (m_stepEnded) CloseHandle(m_stepEnded);
}

bool FileReplaceGuard::Begin(Step step) {
  EnterCriticalSection(&m_lock);
  const bool open = !m_closing;
  if (open) ++(step == Step::Unpack ? m_unpacks : m_selfReplaces);
  LeaveCriticalSection(&m_lock);
  return open;
}

void FileReplaceGuard::End(Step step) {
  EnterCriticalSection(&m_lock);
  --(step == Step::Unpack ? m_unpacks : m_selfReplaces);
  SetEvent(m_stepEnded);
  LeaveCriticalSection(&m_lock);
}

bool FileReplaceGuard::CloseAndWait(std::uint32_t unpackWaitMs, HandleWait wait) {
  if (!wait) wait = &PlainWait;
  const DWORD begin = GetTickCount();
  EnterCriticalSection(&m_lock);
  m_closing = true;
  for (;;) {
    const std::int32_t unpacks = m_unpacks;
    const std::int32_t selfReplaces = m_selfReplaces;
    // Reset under the lock: an End from here on sets it again, so the wait
    // below cannot miss it.
    ResetEvent(m_stepEnded);
    LeaveCriticalSection(&m_lock);
    if (unpacks == 0 && selfReplaces == 0) return true;
    const DWORD elapsed = GetTickCount() - begin;
    // With a limit of 5000 and 5200 ms elapsed, remaining unpacks are given up, while m_closing
    // stays true. This return also keeps the subtraction below from wrapping under zero.
    if (selfReplaces == 0 && elapsed >= unpackWaitMs) return false;
    // A self-replacement is waited for whatever the time; unpacks only
    // until the limit.
    wait(m_stepEnded, selfReplaces > 0 ? INFINITE : unpackWaitMs - elapsed);
    EnterCriticalSection(&m_lock);
  }
}

bool FileReplaceGuard::closing() const {
  EnterCriticalSection(&m_lock);
  const bool closing = m_closing;
  LeaveCriticalSection(&m_lock);
  return closing;
}

std::int32_t FileReplaceGuard::inProgress(Step step) const {
  EnterCriticalSection(&m_lock);
  const std::int32_t count = step == Step::Unpack ? m_unpacks : m_selfReplaces;
  LeaveCriticalSection(&m_lock);
  return count;
}
