#include "thread.h"

#include <process.h>

namespace Orrin {

Thread::Thread() = default;

Thread::~Thread() {
  destroyed_.store(true);
  WaitForEnd();
  if (threadHandle_) CloseHandle(threadHandle_);
}

void Thread::Stop() { running_.store(false); }

void Thread::Join() {
  if (!threadHandle_) return;
  if (WaitForSingleObject(threadHandle_, INFINITE) == WAIT_OBJECT_0) {
    CloseHandle(threadHandle_);
    threadHandle_ = nullptr;
  }
}

void Thread::Start() {
  // Created suspended and let go at once: the handle and id are in the object
  // before the work begins, so a thread that ends quickly and deletes its
  // object never has the handle stored into freed memory afterwards.
  threadHandle_ = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, &Thread::ThreadProc, this, CREATE_SUSPENDED, &threadId_));
  if (threadHandle_) ResumeThread(threadHandle_);
}

unsigned __stdcall Thread::ThreadProc(void* object) {
  Thread* self = static_cast<Thread*>(object);
  while (self->running_.load() && !self->startGateOpen_.load()) Sleep(1000);
  if (self->running_.load()) self->Run();
  const bool autoDelete = self->autoDelete_.load();
  // An owner that deletes the object waits in the destructor for this
  // thread's end, so the object stays valid up to the return.
  const bool deleteHere = autoDelete && !self->destroyed_.load();
  self->running_.store(false);
  if (deleteHere) {
    self->deletingOnOwnThread_ = true;
    delete self;
  }
  return 0;
}

void Thread::WaitForEnd() {
  // A thread still waiting at the gate or polling running sees the change at
  // once; the owner then waits until it has left the object for good, so the
  // storage is never freed under a running thread.
  startGateOpen_.store(true);
  running_.store(false);
  if (threadHandle_ && !deletingOnOwnThread_) WaitForSingleObject(threadHandle_, INFINITE);
}

}  // namespace Orrin
