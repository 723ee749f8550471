// The server tree's probe threads: one per listed server, each measuring its
// server's round trip every five seconds, storing it in g_pingResults at the
// server's slot and asking the main window to repaint the tree (message 0x466,
// wParam 7).
//
// Each load of the zone list makes a new ProbeSet and stops the one before:
// after Stop no thread of the old set stores into a slot or sends to the
// window, so the old threads never overwrite what the new set measures, and
// none outlives the window it notifies. A thread gets its host and slot as a
// record, so a long host name can neither lose nor change the slot.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ping_results.h"

struct ZoneRecord;

// The message a probe thread sends after each measurement.
constexpr UINT kProbeNotifyMessage = 0x466;
constexpr WPARAM kProbeNotifyRepaintTree = 7;
constexpr DWORD kProbeIntervalMs = 5000;

// Measures the round trip to `host` in ms, -1 when it does not answer.
using PingFunction = std::int32_t (*)(const char* host);

struct ProbeSettings {
  HWND notifyWindow = nullptr;    // the main window; none sends nothing
  PingFunction ping = nullptr;    // none: PingHost
  DWORD intervalMs = kProbeIntervalMs;
};

// The log text of a probe: the address, a blank and the slot.
std::wstring ProbeText(const std::wstring& address, std::uint16_t slot);
// The host as the probe takes it: characters below 256 keep their value,
// any other becomes "?" (a name that does not resolve, so the server shows
// as unreachable).
std::string ProbeHostBytes(const std::wstring& address);

class ProbeSet {
 public:
  explicit ProbeSet(const ProbeSettings& settings);
  // Stops the set; threads still measuring end on their own afterwards.
  ~ProbeSet();
  ProbeSet(const ProbeSet&) = delete;
  ProbeSet& operator=(const ProbeSet&) = delete;

  // Marks the record's slot as not measured and starts its probe thread.
  // False, with nothing changed, for a record without a slot in the table
  // (the 100th server and later); false after marking when the thread cannot
  // be created. Logs "psIPMsg: " with the probe text.
  bool Start(const ZoneRecord& record);

  // After it returns, no thread of this set stores a result or sends to the
  // window. Call it on the window's thread: while a probe thread waits in
  // its send, Stop lets the window's thread answer it.
  void Stop();

  // Waits until every thread of the set has ended (they end soon after
  // Stop, once a probe under way has returned). False on time-out.
  bool WaitForThreads(DWORD timeoutMs);

  std::size_t threadCount() const { return threads_.size(); }

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::vector<HANDLE> threads_;
};
