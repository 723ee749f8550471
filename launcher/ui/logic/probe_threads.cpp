/*
 * Measures round trips to servers on one background thread per started record. Each thread pings,
 * stores the result in its slot of g_pingResults, notifies the window and waits for the next
 * interval or the stop event. Threads and ProbeSet share a reference-counted Shared, so a thread
 * may outlive the set. Stop must come before WaitForThreads, which neither signals the threads nor
 * answers their sends.
 */
#include "probe_threads.h"

#include <atomic>

#include "logger.h"
#include "ping.h"
#include "zone_record.h"

static_assert(kPingResultCount == kPingSlotCount, "every ping slot has a result");

namespace {

// Serialises the probe threads' store-and-notify step. A probe thread holds
// it while its send waits for the window's thread, so the window's thread
// only ever tries it while answering sends (ProbeSet::Stop).
CRITICAL_SECTION* PingLock() {
  static CRITICAL_SECTION* lock = [] {
    auto* section = new CRITICAL_SECTION;  // lives as long as the process
    InitializeCriticalSection(section);
    return section;
  }();
  return lock;
}

}  // namespace

// The last holder, set or thread, closes the event, so no thread waits on a closed handle.
struct ProbeSet::Shared {
  ProbeSettings settings;
  HANDLE stopEvent = nullptr;
  bool stopped = false;  // read and written under PingLock()

  ~Shared() {
    if (stopEvent != nullptr) CloseHandle(stopEvent);
  }
};

namespace {

struct ProbeThreadStart {
  std::shared_ptr<ProbeSet::Shared> shared;
  std::string host;
  std::uint16_t slot;
};

DWORD WINAPI ProbeThreadProc(void* parameter) {
  std::unique_ptr<ProbeThreadStart> start(static_cast<ProbeThreadStart*>(parameter));
  ProbeSet::Shared& shared = *start->shared;
  const PingFunction ping = shared.settings.ping != nullptr ? shared.settings.ping : PingHost;
  for (;;) {
    // Runs outside the lock, so a slow host delays neither the other probes nor Stop.
    const std::int32_t roundTrip = ping(start->host.c_str());
    EnterCriticalSection(PingLock());
    // Flag, store and send share one lock hold: once Stop has set the flag, no further result or
    // message follows. The copy is needed because the flag may not be read after unlocking.
    const bool stopped = shared.stopped;
    if (!stopped) {
      g_pingResults[start->slot].store(roundTrip);
      if (shared.settings.notifyWindow != nullptr) {
        SendMessageW(shared.settings.notifyWindow, kProbeNotifyMessage, kProbeNotifyRepaintTree, 0);
      }
    }
    LeaveCriticalSection(PingLock());
    // Only a timeout leads to another round; a set event, or a failed wait, ends the thread.
    if (stopped || WaitForSingleObject(shared.stopEvent, shared.settings.intervalMs) != WAIT_TIMEOUT) break;
  }
  return 0;
}

}  // namespace

std::wstring ProbeText(const std::wstring& address, std::uint16_t slot) {
  return address + L" " + std::to_wstring(slot);
}

std::string ProbeHostBytes(const std::wstring& address) {
  std::string host;
  host.reserve(address.size());
  // Codes below 256 become one byte and others a question mark: U+00E9 gives byte E9, U+4E2D gives
  // '?'.
  for (const wchar_t c : address) host += c < 256 ? static_cast<char>(c) : '?';
  return host;
}

ProbeSet::ProbeSet(const ProbeSettings& settings) : shared_(std::make_shared<Shared>()) {
  shared_->settings = settings;
  shared_->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ProbeSet::~ProbeSet() {
  Stop();
  for (HANDLE thread : threads_) CloseHandle(thread);
}

bool ProbeSet::Start(const ZoneRecord& record) {
  if (record.pingSlot >= kPingResultCount) return false;
  g_pingResults[record.pingSlot].store(kPingNotMeasured);
  LogInfo() << L"psIPMsg: " << ProbeText(record.address, record.pingSlot);
  // The new thread owns this block and frees it; only when CreateThread fails is it deleted here.
  auto* start = new ProbeThreadStart{shared_, ProbeHostBytes(record.address), record.pingSlot};
  HANDLE thread = CreateThread(nullptr, 0, ProbeThreadProc, start, 0, nullptr);
  if (thread == nullptr) {
    delete start;
    return false;
  }
  threads_.push_back(thread);
  return true;
}

void ProbeSet::Stop() {
  // Signalled before the lock is taken, so threads sleeping between pings wake at once.
  if (shared_->stopEvent != nullptr) SetEvent(shared_->stopEvent);
  // A probe thread holding the lock waits in its send for this thread:
  // answer sends until the lock is free.
  while (!TryEnterCriticalSection(PingLock())) {
    MSG message;
    // Peeking delivers pending sent messages even though it removes nothing from the queue; the
    // wait below retries after at most 10 ms.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
  }
  shared_->stopped = true;
  LeaveCriticalSection(PingLock());
}

bool ProbeSet::WaitForThreads(DWORD timeoutMs) {
  const DWORD begin = GetTickCount();
  for (HANDLE thread : threads_) {
    const DWORD elapsed = GetTickCount() - begin;
    // The timeout covers all threads together: with 1000 ms and 400 elapsed, the next wait gets
    // 600. Testing `elapsed` first keeps the unsigned subtraction from wrapping.
    if (elapsed >= timeoutMs || WaitForSingleObject(thread, timeoutMs - elapsed) != WAIT_OBJECT_0) return false;
  }
  return true;
}
