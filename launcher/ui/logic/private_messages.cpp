#include "private_messages.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace {

// A record with the table entry it is sent to: the entry decides what the
// window takes the record for, so a record sent to one entry must never run
// under another.
using SentCall = std::pair<const void*, std::uint32_t>;

// Calls being sent right now, with how many sends carry each.
struct SentRecords {
  std::mutex lock;
  std::map<SentCall, std::uint32_t> counts;
};

SentRecords& Records() {
  static SentRecords* records = new SentRecords;  // used by threads still running at exit
  return *records;
}

std::atomic<CloseRoutine> g_closeRoutine{nullptr};

}  // namespace

LRESULT SendUiCall(HWND window, std::uint32_t index, void* record) {
  SentRecords& records = Records();
  const SentCall call(record, index);
  {
    std::lock_guard<std::mutex> guard(records.lock);
    ++records.counts[call];
  }
  const LRESULT result =
      SendMessageW(window, kUiCallMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
  std::lock_guard<std::mutex> guard(records.lock);
  const auto entry = records.counts.find(call);
  if (entry != records.counts.end() && --entry->second == 0) records.counts.erase(entry);
  return result;
}

bool AcceptUiCall(WPARAM wParam, LPARAM lParam) {
  if (wParam >= kUiCallTableSize || lParam == 0) return false;
  SentRecords& records = Records();
  std::lock_guard<std::mutex> guard(records.lock);
  const SentCall call(reinterpret_cast<const void*>(lParam), static_cast<std::uint32_t>(wParam));
  return records.counts.count(call) != 0;
}

void SetCloseRoutine(CloseRoutine routine) { g_closeRoutine.store(routine); }

bool PostCloseRequest(HWND window, LPARAM value) {
  const CloseRoutine routine = g_closeRoutine.load();
  if (routine == nullptr) return false;
  return PostMessageW(window, kPostCloseMessage, reinterpret_cast<WPARAM>(routine), value) != 0;
}

CloseRoutine AcceptCloseRequest(WPARAM wParam) {
  const CloseRoutine routine = g_closeRoutine.load();
  return routine != nullptr && reinterpret_cast<WPARAM>(routine) == wParam ? routine : nullptr;
}
