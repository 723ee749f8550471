#include "private_messages.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "message_window.h"

namespace {

struct Seen {
  std::vector<std::pair<WPARAM, LPARAM>> uiCalls;
  std::vector<LPARAM> closes;
  int refused = 0;
};
Seen g_seen;
// Runs on the window's thread while it handles an accepted UI call.
std::function<void()> g_duringUiCall;
int g_frame = 0;

void CloseRoutineForTest(void* frame, LPARAM value) {
  EXPECT_EQ(&g_frame, frame);
  g_seen.closes.push_back(value);
}
void SomeOtherRoutine(void*, LPARAM) { ADD_FAILURE() << "a routine named by the message ran"; }

// The window side as the main window handles the two messages.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kUiCallMessage) {
    if (!AcceptUiCall(wParam, lParam)) {
      ++g_seen.refused;
      return 0;
    }
    g_seen.uiCalls.emplace_back(wParam, lParam);
    if (g_duringUiCall) {
      const std::function<void()> during = std::move(g_duringUiCall);
      g_duringUiCall = nullptr;
      during();
    }
    return 1;
  }
  if (message == kPostCloseMessage) {
    const CloseRoutine routine = AcceptCloseRequest(wParam);
    if (routine == nullptr) {
      ++g_seen.refused;
      return 0;
    }
    routine(&g_frame, lParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class PrivateMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = MakeMessageWindow(L"PrivateMessagesTestWindow", WindowProc);
    ASSERT_NE(nullptr, window_);
    g_seen = Seen();
    g_duringUiCall = nullptr;
  }
  void TearDown() override {
    SetCloseRoutine(nullptr);
    DestroyWindow(window_);
  }

  // Runs `send` on another thread while this one answers its sends.
  template <class Send>
  void FromOtherThread(Send send) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
      send();
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, kMessageWaitMs));
    sender.join();
  }

  void DrainPosted() {
    MSG message;
    while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }

  HWND window_ = nullptr;
};

TEST_F(PrivateMessagesTest, UiCallRunsOnlyForARecordThisProcessIsSending) {
  int record = 0;
  LRESULT result = 0;
  FromOtherThread([&] { result = SendUiCall(window_, 2, &record); });
  EXPECT_EQ(1, result);
  ASSERT_EQ(1u, g_seen.uiCalls.size());
  EXPECT_EQ(2u, g_seen.uiCalls[0].first);
  EXPECT_EQ(reinterpret_cast<LPARAM>(&record), g_seen.uiCalls[0].second);

  // The same record once its send is over, an address nobody handed out, no
  // record, and a table index out of range: all ignored.
  int stranger = 0;
  FromOtherThread([&] {
    SendMessageW(window_, kUiCallMessage, 2, reinterpret_cast<LPARAM>(&record));
    SendMessageW(window_, kUiCallMessage, 1, reinterpret_cast<LPARAM>(&stranger));
    SendMessageW(window_, kUiCallMessage, 1, 0x12345678);
    SendMessageW(window_, kUiCallMessage, 1, 0);
    SendUiCall(window_, kUiCallTableSize, &record);
  });
  EXPECT_EQ(1u, g_seen.uiCalls.size());
  EXPECT_EQ(5, g_seen.refused);
}

TEST_F(PrivateMessagesTest, LiveRecordUnderAnotherEntryIsIgnored) {
  // While a worker sends a record to entry 6, someone outside sends 0x464
  // with that live address under every other entry: the window would take
  // the record for another entry's fields and call through them.
  int record = 0;
  std::vector<LRESULT> outsideResults;
  g_duringUiCall = [&] {
    FromOtherThread([&] {
      for (WPARAM entry = 0; entry < kUiCallTableSize; ++entry) {
        if (entry == 6) continue;
        outsideResults.push_back(SendMessageW(window_, kUiCallMessage, entry, reinterpret_cast<LPARAM>(&record)));
      }
    });
  };
  LRESULT result = 0;
  FromOtherThread([&] { result = SendUiCall(window_, 6, &record); });
  EXPECT_EQ(1, result);
  ASSERT_EQ(1u, g_seen.uiCalls.size());
  EXPECT_EQ(6u, g_seen.uiCalls[0].first);
  EXPECT_EQ(std::vector<LRESULT>(kUiCallTableSize - 1, 0), outsideResults);
  EXPECT_EQ(static_cast<int>(kUiCallTableSize - 1), g_seen.refused);
}

TEST_F(PrivateMessagesTest, SameRecordSentToTwoEntriesAtOnce) {
  // Two senders may share a record under two entries; each runs under its
  // own, and the first send's end does not withdraw the second.
  int record = 0;
  g_duringUiCall = [&] {
    FromOtherThread([&] { EXPECT_EQ(1, SendUiCall(window_, 2, &record)); });
  };
  FromOtherThread([&] { EXPECT_EQ(1, SendUiCall(window_, 6, &record)); });
  ASSERT_EQ(2u, g_seen.uiCalls.size());
  EXPECT_EQ(6u, g_seen.uiCalls[0].first);
  EXPECT_EQ(2u, g_seen.uiCalls[1].first);
  EXPECT_EQ(0, g_seen.refused);
}

TEST_F(PrivateMessagesTest, UiCallFromTheWindowsOwnThread) {
  int record = 0;
  EXPECT_EQ(1, SendUiCall(window_, 6, &record));
  EXPECT_EQ(1u, g_seen.uiCalls.size());
}

TEST_F(PrivateMessagesTest, CloseRunsOnlyTheRegisteredRoutine) {
  EXPECT_FALSE(PostCloseRequest(window_, 2));  // nothing registered yet
  SetCloseRoutine(CloseRoutineForTest);
  ASSERT_TRUE(PostCloseRequest(window_, 2));
  PostMessageW(window_, kPostCloseMessage, reinterpret_cast<WPARAM>(&SomeOtherRoutine), 3);
  PostMessageW(window_, kPostCloseMessage, 0x1000, 4);
  DrainPosted();
  EXPECT_EQ(std::vector<LPARAM>{2}, g_seen.closes);
  EXPECT_EQ(2, g_seen.refused);
}

}  // namespace
