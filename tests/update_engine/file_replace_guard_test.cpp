// The gate that the launcher's closing shuts before the process ends: steps
// that change installed files and are under way finish first (unpacks within
// the closing's limit, a self-replacement whatever it takes), and none begins
// once the closing has begun. Steps are held by the test on threads of their
// own; the closing runs on another.
#include "file_replace_guard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

namespace {

using Step = FileReplaceGuard::Step;

// Generous: other engineers build beside the tests.
constexpr DWORD kPatienceMs = 30000;
// How long a closing that must still be waiting is watched.
constexpr DWORD kStillWaitingMs = 500;

// CloseAndWait on a thread of its own.
class Closing {
 public:
  Closing(FileReplaceGuard& guard, std::uint32_t unpackWaitMs)
      : thread_([this, &guard, unpackWaitMs] {
          finished_.store(guard.CloseAndWait(unpackWaitMs) ? 1 : 0);
          SetEvent(ended_);
        }) {}
  ~Closing() {
    if (thread_.joinable()) thread_.join();
    CloseHandle(ended_);
  }
  // True when the closing has returned within `ms`.
  bool EndsWithin(DWORD ms) { return WaitForSingleObject(ended_, ms) == WAIT_OBJECT_0; }
  // 1: nothing left; 0: given up on an unpack; -1: still waiting.
  int finished() const { return finished_.load(); }

 private:
  HANDLE ended_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> finished_{-1};
  std::thread thread_;
};

TEST(FileReplaceGuard, WithNothingUnderWayTheClosingEndsAtOnceAndNoStepBeginsAfterIt) {
  FileReplaceGuard guard;
  EXPECT_FALSE(guard.closing());
  ASSERT_TRUE(guard.Begin(Step::Unpack));
  guard.End(Step::Unpack);

  EXPECT_TRUE(guard.CloseAndWait(0));
  EXPECT_TRUE(guard.closing());
  for (const Step step : {Step::Unpack, Step::SelfReplace}) {
    ScopedFileReplace late(guard, step);
    EXPECT_FALSE(late.began());
    EXPECT_EQ(0, guard.inProgress(step));
  }
  EXPECT_TRUE(guard.CloseAndWait(0)) << "a second closing finds nothing either";
}

TEST(FileReplaceGuard, TheClosingWaitsForTheUnpacksUnderWayUntilTheLastEnds) {
  FileReplaceGuard guard;
  ASSERT_TRUE(guard.Begin(Step::Unpack));
  ASSERT_TRUE(guard.Begin(Step::Unpack));
  Closing closing(guard, kPatienceMs);
  EXPECT_FALSE(closing.EndsWithin(kStillWaitingMs));
  EXPECT_TRUE(guard.closing());

  guard.End(Step::Unpack);
  EXPECT_FALSE(closing.EndsWithin(kStillWaitingMs)) << "one unpack is still under way";
  guard.End(Step::Unpack);
  ASSERT_TRUE(closing.EndsWithin(kPatienceMs));
  EXPECT_EQ(1, closing.finished());
}

TEST(FileReplaceGuard, AnUnpackThatOutlastsTheLimitIsGivenUp) {
  FileReplaceGuard guard;
  ASSERT_TRUE(guard.Begin(Step::Unpack));
  const DWORD start = GetTickCount();
  Closing closing(guard, 200);
  ASSERT_TRUE(closing.EndsWithin(kPatienceMs));
  EXPECT_GE(GetTickCount() - start, 200u);
  EXPECT_EQ(0, closing.finished());
  EXPECT_EQ(1, guard.inProgress(Step::Unpack));
  guard.End(Step::Unpack);
}

TEST(FileReplaceGuard, ASelfReplacementIsWaitedForBeyondTheUnpackLimit) {
  struct Case {
    bool unpackToo;  // an unpack under way beside it, still running at the end
    int finished;
  };
  for (const Case c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.unpackToo);
    FileReplaceGuard guard;
    ASSERT_TRUE(guard.Begin(Step::SelfReplace));
    if (c.unpackToo) {
      ASSERT_TRUE(guard.Begin(Step::Unpack));
    }
    Closing closing(guard, 0);
    EXPECT_FALSE(closing.EndsWithin(kStillWaitingMs));
    guard.End(Step::SelfReplace);
    ASSERT_TRUE(closing.EndsWithin(kPatienceMs));
    EXPECT_EQ(c.finished, closing.finished());
    if (c.unpackToo) guard.End(Step::Unpack);
  }
}

TEST(FileReplaceGuard, TheClosingWaitsForABackgroundUnpackLikeAnyOther) {
  FileReplaceGuard guard;
  ASSERT_TRUE(guard.Begin(Step::BackgroundUnpack));
  EXPECT_TRUE(guard.anyInProgress());
  Closing closing(guard, kPatienceMs);
  EXPECT_FALSE(closing.EndsWithin(kStillWaitingMs));
  EXPECT_FALSE(guard.Begin(Step::BackgroundUnpack));
  guard.End(Step::BackgroundUnpack);
  ASSERT_TRUE(closing.EndsWithin(kPatienceMs));
  EXPECT_EQ(1, closing.finished());
  EXPECT_FALSE(guard.anyInProgress());
}

TEST(FileReplaceGuard, OnceTheUpdateRunShutsThemNoBackgroundUnpackBeginsAndThoseUnderWayEndFirst) {
  FileReplaceGuard guard;
  ASSERT_TRUE(guard.Begin(Step::BackgroundUnpack));
  HANDLE shut = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread run([&] {
    guard.ShutBackgroundUnpacks();
    SetEvent(shut);
  });
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(shut, kStillWaitingMs))
      << "the run went on beside a background unpack";
  EXPECT_FALSE(guard.Begin(Step::BackgroundUnpack)) << "a second background unpack began";
  guard.End(Step::BackgroundUnpack);
  EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(shut, kPatienceMs));
  run.join();
  CloseHandle(shut);

  // The run's own steps still begin, the background's never again, and the
  // closing is not shut by it.
  EXPECT_FALSE(guard.closing());
  EXPECT_FALSE(guard.Begin(Step::BackgroundUnpack));
  for (const Step step : {Step::Unpack, Step::SelfReplace}) {
    ScopedFileReplace own(guard, step);
    EXPECT_TRUE(own.began());
  }
  guard.ShutBackgroundUnpacks();  // nothing under way: returns at once
}

std::atomic<int> g_waits{0};
DWORD CountingWait(HANDLE handle, DWORD ms) {
  g_waits.fetch_add(1);
  return WaitForSingleObject(handle, ms);
}

TEST(FileReplaceGuard, TheClosingWaitsThroughTheWaitItIsGiven) {
  FileReplaceGuard guard;
  ASSERT_TRUE(guard.Begin(Step::Unpack));
  std::thread ender([&] {
    while (g_waits.load() == 0) Sleep(1);
    guard.End(Step::Unpack);
  });
  EXPECT_TRUE(guard.CloseAndWait(kPatienceMs, &CountingWait));
  ender.join();
  EXPECT_GE(g_waits.load(), 1);
}

}  // namespace
