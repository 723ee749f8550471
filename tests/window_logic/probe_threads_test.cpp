/*
 * Runs ProbeSet with a fake ping and a counting window instead of the network and the main window.
 * Each probe thread calls FakePing, stores the result in g_pingResults and then sends a repaint
 * request to the window. That send is answered only while the test's thread handles messages, so
 * tests wait with PumpUntil where they expect repaints. The ping table, the fake's maps and the
 * counters are global, and SetUp resets them before each test.
 */
#include "probe_threads.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "message_window.h"
#include "zone_record.h"

namespace {

constexpr DWORD kWaitMs = kMessageWaitMs;

// The fake probe: a host's round trip is set by the test; a host named in
// `g_blockedHost` waits in its probe until `g_release` is set.
std::mutex g_fakeLock;
// Read by the probe threads, so g_fakeLock is held around the maps and g_blockedHost once probes
// run. A host without an entry answers -1.
std::map<std::string, std::int32_t> g_roundTrips;
std::map<std::string, std::int32_t> g_probeCounts;
std::string g_blockedHost;
HANDLE g_blockedEntered = nullptr;
HANDLE g_release = nullptr;

// The result is chosen under the lock, but the wait comes after the lock is released. Otherwise
// one blocked host would also hold up the probes of other hosts and ProbeCount.
std::int32_t FakePing(const char* host) {
  bool block = false;
  std::int32_t result = -1;
  {
    std::lock_guard<std::mutex> lock(g_fakeLock);
    ++g_probeCounts[host];
    // Asks with count first, because operator[] alone would add the host with a round trip of 0.
    if (g_roundTrips.count(host)) result = g_roundTrips[host];
    block = host == g_blockedHost;
  }
  if (block) {
    SetEvent(g_blockedEntered);
    WaitForSingleObject(g_release, INFINITE);
  }
  return result;
}

std::int32_t ProbeCount(const std::string& host) {
  std::lock_guard<std::mutex> lock(g_fakeLock);
  return g_probeCounts.count(host) ? g_probeCounts[host] : 0;
}

// A message-only window on the test's thread that counts repaint requests.
std::atomic<std::int32_t> g_repaints{0};
std::atomic<std::int32_t> g_otherProbeMessages{0};

// Runs on the test's thread. Anything but a plain repaint request is counted apart, so a test can
// tell that no other notification came.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbeNotifyMessage) {
    if (wParam == kProbeNotifyRepaintTree && lParam == 0) {
      ++g_repaints;
    } else {
      ++g_otherProbeMessages;
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeCountingWindow() { return MakeMessageWindow(L"ProbeCountingWindow", CountingProc); }

ZoneRecord Server(const std::wstring& address, std::uint16_t slot) {
  ZoneRecord record;
  record.address = address;
  record.listNumber = slot;
  record.pingSlot = slot;
  return record;
}

class ProbeThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = MakeCountingWindow();
    ASSERT_NE(nullptr, window_);
    g_repaints = 0;
    g_otherProbeMessages = 0;
    std::lock_guard<std::mutex> lock(g_fakeLock);
    g_roundTrips.clear();
    g_probeCounts.clear();
    g_blockedHost.clear();
    // Both events are manual-reset: once g_release is set, every later probe of the blocked host
    // passes too.
    g_blockedEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (auto& slot : g_pingResults) slot.store(0);
  }
  void TearDown() override {
    // Lets a probe that is still blocked return, also when a test stopped early.
    SetEvent(g_release);
    DestroyWindow(window_);
  }

  ProbeSettings Settings(DWORD intervalMs = kProbeIntervalMs) const {
    ProbeSettings settings;
    settings.notifyWindow = window_;
    settings.ping = FakePing;
    settings.intervalMs = intervalMs;
    return settings;
  }

  HWND window_ = nullptr;
};

TEST_F(ProbeThreadsTest, EachServerStoresItsRoundTripInItsSlotAndAsksForARepaint) {
  g_roundTrips = {{"10.0.0.1", 12}, {"10.0.0.2", 250}, {"10.0.0.3", -1}};
  ProbeSet probes(Settings());
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.1", 1)));
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.2", 2)));
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.3", 99)));
  // The store comes before the send, so a counted repaint means that its slot is already filled.
  ASSERT_TRUE(PumpUntil([] { return g_repaints >= 3; }, kMessageWaitMs));
  EXPECT_EQ(12, g_pingResults[1].load());
  EXPECT_EQ(250, g_pingResults[2].load());
  EXPECT_EQ(-1, g_pingResults[99].load());
  // The third server has slot 99, so slot 3 stays untouched: the record decides the slot, not the
  // order of the starts.
  EXPECT_EQ(0, g_pingResults[3].load());
  EXPECT_EQ(0, g_otherProbeMessages.load());
  probes.Stop();
  EXPECT_TRUE(probes.WaitForThreads(kWaitMs));
}

TEST_F(ProbeThreadsTest, ASlotShowsNotMeasuredUntilItsFirstResult) {
  g_blockedHost = "10.0.0.7";
  ProbeSet probes(Settings());
  // Stands for a value left by an earlier list; Start must replace it before the first probe has
  // answered.
  g_pingResults[7].store(55);
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.7", 7)));
  EXPECT_EQ(kPingNotMeasured, g_pingResults[7].load());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_blockedEntered, kWaitMs));
  probes.Stop();
  SetEvent(g_release);
  EXPECT_TRUE(probes.WaitForThreads(kWaitMs));
  // The probe returned after Stop, so its result is dropped and the slot keeps what Start put
  // there.
  EXPECT_EQ(kPingNotMeasured, g_pingResults[7].load());
}

TEST_F(ProbeThreadsTest, ServersWithoutASlotStartNoProbeAndTouchNoTable) {
  ProbeSet probes(Settings());
  EXPECT_FALSE(probes.Start(Server(L"10.0.0.100", 100)));
  EXPECT_FALSE(probes.Start(Server(L"10.0.0.200", 0xFFFF)));
  EXPECT_EQ(0u, probes.threadCount());
  // Still the 0 from SetUp: a refused server does not even get the "not measured" mark.
  for (const auto& slot : g_pingResults) EXPECT_EQ(0, slot.load());
}

TEST_F(ProbeThreadsTest, LongHostNameKeepsItsWholeNameAndItsSlot) {
  const std::wstring host = L"a-very-long-game-server-host-name-of-sixty-or-more.zone-seven.example";
  ASSERT_GT(host.size(), 60u);
  // The fake knows only the full name, so a name cut short anywhere on the way would give -1
  // instead of 77.
  g_roundTrips = {{std::string(host.begin(), host.end()), 77}};
  ProbeSet probes(Settings());
  ASSERT_TRUE(probes.Start(Server(host, 42)));
  ASSERT_TRUE(PumpUntil([] { return g_repaints >= 1; }, kMessageWaitMs));
  EXPECT_EQ(77, g_pingResults[42].load());
  EXPECT_EQ(1, ProbeCount(std::string(host.begin(), host.end())));
}

TEST_F(ProbeThreadsTest, AddressWithABlankIsProbedWholeIntoItsOwnSlot) {
  // It cannot resolve, so the server shows as unreachable; no other slot
  // is touched.
  ProbeSet probes(Settings());
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.9 8", 4)));
  ASSERT_TRUE(PumpUntil([] { return g_repaints >= 1; }, kMessageWaitMs));
  EXPECT_EQ(1, ProbeCount("10.0.0.9 8"));
  EXPECT_EQ(-1, g_pingResults[4].load());
  EXPECT_EQ(0, g_pingResults[8].load());
}

TEST_F(ProbeThreadsTest, ProbesRepeatAfterTheirInterval) {
  g_roundTrips = {{"10.0.0.5", 5}};
  ProbeSet probes(Settings(10));
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.5", 5)));
  ASSERT_TRUE(PumpUntil([] { return g_repaints >= 3; }, kMessageWaitMs));
  // Each repaint follows a finished probe, so three repaints prove three probes; a further one may
  // already have begun.
  EXPECT_GE(ProbeCount("10.0.0.5"), 3);
}

TEST_F(ProbeThreadsTest, StopEndsWaitingThreadsAtOnceAndNothingIsSentAfterIt) {
  g_roundTrips = {{"10.0.0.1", 1}, {"10.0.0.2", 2}};
  ProbeSet probes(Settings());  // five seconds between probes
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.1", 1)));
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.2", 2)));
  ASSERT_TRUE(PumpUntil([] { return g_repaints >= 2; }, kMessageWaitMs));
  probes.Stop();
  // Read only after Stop, which may itself answer a send that was still pending and so raise the
  // count.
  const std::int32_t repaints = g_repaints.load();
  // Ended from their interval wait; far sooner than the next probe.
  EXPECT_TRUE(probes.WaitForThreads(kWaitMs));
  // Handles whatever is still queued for this thread, so a late repaint request would show in the
  // count.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(repaints, g_repaints.load());
  EXPECT_EQ(1, ProbeCount("10.0.0.1"));
}

TEST_F(ProbeThreadsTest, StopWhileAThreadWaitsInItsSendDoesNotDeadlock) {
  // The window's thread does not answer until Stop: the first measurement's
  // send is pending when Stop begins.
  g_roundTrips = {{"10.0.0.1", 1}};
  ProbeSet probes(Settings());
  ASSERT_TRUE(probes.Start(Server(L"10.0.0.1", 1)));
  const DWORD begin = GetTickCount();
  // Watches the slot rather than g_repaints, which cannot rise while this thread answers no sends.
  while (g_pingResults[1].load() != 1 && GetTickCount() - begin < kWaitMs) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);  // no dispatch
  }
  ASSERT_EQ(1, g_pingResults[1].load());
  probes.Stop();  // answers the pending send, then stops
  EXPECT_EQ(1, g_repaints.load());
  EXPECT_TRUE(probes.WaitForThreads(kWaitMs));
}

TEST_F(ProbeThreadsTest, AReloadsNewSetIsNeverOverwrittenByTheOldOne) {
  // The old set's probe of slot 1 is still under way when the list reloads.
  g_blockedHost = "old.example";
  g_roundTrips = {{"old.example", 999}, {"new.example", 20}};
  auto oldSet = std::make_unique<ProbeSet>(Settings());
  ASSERT_TRUE(oldSet->Start(Server(L"old.example", 1)));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_blockedEntered, kWaitMs));

  // Returns although the old thread is still inside FakePing: Stop does not wait for a running
  // probe, WaitForThreads does.
  oldSet->Stop();
  ProbeSet newSet(Settings());
  ASSERT_TRUE(newSet.Start(Server(L"new.example", 1)));
  ASSERT_TRUE(PumpUntil([] { return g_repaints >= 1; }, kMessageWaitMs));
  // The old probe is still blocked, so this value and the one repaint come from the new set.
  EXPECT_EQ(20, g_pingResults[1].load());

  SetEvent(g_release);  // the old probe returns now
  EXPECT_TRUE(oldSet->WaitForThreads(kWaitMs));
  oldSet.reset();
  EXPECT_EQ(20, g_pingResults[1].load());
  // The old probe came back with 999 but neither stored it nor asked for a repaint.
  EXPECT_EQ(1, g_repaints.load());
}

TEST(ProbeText, AddressBlankSlot) {
  EXPECT_EQ(L"10.0.0.1 7", ProbeText(L"10.0.0.1", 7));
  EXPECT_EQ("game.example", ProbeHostBytes(L"game.example"));
  // One byte for each character: U+00E9 becomes E9, while U+4E00 fits no single byte and becomes a
  // question mark.
  EXPECT_EQ(std::string("h\xE9?", 3), ProbeHostBytes(L"h\xE9\x4E00"));
}

}  // namespace
