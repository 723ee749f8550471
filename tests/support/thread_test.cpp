#include "thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <type_traits>

namespace {

static_assert(!std::is_copy_constructible_v<Orrin::Thread> && !std::is_copy_assignable_v<Orrin::Thread>);

struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(h); }
  HANDLE get() const { return h; }
};

// Work that reports its start, polls running, goes on for a while after the
// stop and then reports its end through a flag outside the object.
class PollingWork : public Orrin::Thread {
 public:
  explicit PollingWork(std::atomic<bool>* finished, DWORD lingerMs = 0)
      : finished_(finished), lingerMs_(lingerMs) {}
  void Run() override {
    SetEvent(started.get());
    while (IsRunning()) Sleep(5);
    Sleep(lingerMs_);
    finished_->store(true);
  }
  Event started;

 private:
  std::atomic<bool>* finished_;
  const DWORD lingerMs_;
};

// The same work with members of its own that Run uses: it stops and waits
// in its own destructor, before they are gone.
class PollingWorkWithMembers : public PollingWork {
 public:
  using PollingWork::PollingWork;
  ~PollingWorkWithMembers() override {
    Stop();
    WaitForEnd();
  }
};

class QuickWork : public Orrin::Thread {
 public:
  void Run() override { ran = true; }
  std::atomic<bool> ran{false};
};

TEST(Thread, StartRunsAtOnceStopEndsJoinCloses) {
  std::atomic<bool> finished{false};
  PollingWork work(&finished);
  const DWORD begin = GetTickCount();
  work.Start();
  ASSERT_EQ(WaitForSingleObject(work.started.get(), 5000), WAIT_OBJECT_0);
  EXPECT_LT(GetTickCount() - begin, 900u) << "the open gate lets the work begin at once";
  EXPECT_NE(work.threadId(), 0u);
  EXPECT_TRUE(work.IsRunning());

  work.Stop();
  HANDLE handle = nullptr;
  DuplicateHandle(GetCurrentProcess(), work.handle(), GetCurrentProcess(), &handle, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  work.Join();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(work.IsRunning());
  EXPECT_EQ(work.handle(), nullptr);
  DWORD code = 1;
  GetExitCodeThread(handle, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(handle);

  work.Join();  // nothing left to wait for
  EXPECT_EQ(work.handle(), nullptr);
}

TEST(Thread, StopBeforeTheGateOpensSkipsTheWork) {
  QuickWork work;
  work.SetStartGate(false);
  work.Start();
  work.Stop();
  work.Join();
  EXPECT_FALSE(work.ran);
  EXPECT_FALSE(work.IsRunning());
  EXPECT_EQ(work.handle(), nullptr);
}

TEST(Thread, EndedThreadsCostNoPause) {
  for (bool joined : {true, false}) {
    SCOPED_TRACE(joined);
    auto* work = new QuickWork;
    work->Start();
    WaitForSingleObject(work->handle(), 5000);
    EXPECT_TRUE(work->ran);
    const DWORD begin = GetTickCount();
    if (joined) work->Join();
    delete work;
    // Well below the 1000 ms pause, with room for a loaded machine.
    EXPECT_LT(GetTickCount() - begin, 600u);
  }
  const DWORD begin = GetTickCount();
  delete new QuickWork;  // never started
  EXPECT_LT(GetTickCount() - begin, 600u);
}

TEST(Thread, OwnerDeletingARunningThreadWaitsForItsEnd) {
  for (bool ownDestructor : {false, true}) {
    SCOPED_TRACE(ownDestructor);
    std::atomic<bool> finished{false};
    PollingWork* work = ownDestructor ? new PollingWorkWithMembers(&finished, 300) : new PollingWork(&finished, 300);
    work->Start();
    ASSERT_EQ(WaitForSingleObject(work->started.get(), 5000), WAIT_OBJECT_0);
    delete work;
    EXPECT_TRUE(finished) << "the object was freed while its thread still ran";
  }
}

// Records whether it was destroyed, and by which thread.
class SelfDeleting : public Orrin::Thread {
 public:
  SelfDeleting(std::atomic<DWORD>* destroyedOn, HANDLE release) : destroyedOn_(destroyedOn), release_(release) {}
  ~SelfDeleting() override { destroyedOn_->store(GetCurrentThreadId()); }
  void Run() override { WaitForSingleObject(release_, 5000); }

 private:
  std::atomic<DWORD>* destroyedOn_;
  HANDLE release_;
};

TEST(Thread, AutoDeleteFreesTheObjectOnItsThread) {
  std::atomic<DWORD> destroyedOn{0};
  Event release;
  auto* work = new SelfDeleting(&destroyedOn, release.get());
  work->SetAutoDelete(true);
  work->Start();
  const DWORD threadId = work->threadId();
  SetEvent(release.get());  // from here on the object may be gone
  for (int i = 0; i < 500 && destroyedOn == 0; ++i) Sleep(10);
  EXPECT_EQ(destroyedOn.load(), threadId);
}

// Work that is done at once and deletes itself; its destructor notes whether
// the object already held its thread's handle.
class QuickSelfDeleting : public Orrin::Thread {
 public:
  QuickSelfDeleting(std::atomic<int>* withHandle, std::atomic<int>* deleted)
      : withHandle_(withHandle), deleted_(deleted) {
    SetAutoDelete(true);
  }
  ~QuickSelfDeleting() override {
    if (handle() != nullptr && GetThreadId(handle()) == GetCurrentThreadId()) ++*withHandle_;
    ++*deleted_;
  }
  void Run() override {}

 private:
  std::atomic<int>* withHandle_;
  std::atomic<int>* deleted_;
};

// The thread may end and free the object before Start has returned; the
// handle must be in the object before the work can begin, never stored into
// freed memory afterwards.
TEST(Thread, AutoDeleteObjectHoldsItsHandleBeforeItsWorkBegins) {
  constexpr int kObjects = 200;
  std::atomic<int> withHandle{0};
  std::atomic<int> deleted{0};
  for (int i = 0; i < kObjects; ++i) (new QuickSelfDeleting(&withHandle, &deleted))->Start();
  for (int i = 0; i < 500 && deleted < kObjects; ++i) Sleep(10);
  EXPECT_EQ(deleted.load(), kObjects);
  EXPECT_EQ(withHandle.load(), kObjects);
}

}  // namespace
