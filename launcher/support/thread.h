// Base of the launcher's long-running worker objects. The creator makes the
// object with new and starts it; the thread runs Run() once. Stopping is
// cooperative: Stop() clears the running flag that Run() polls.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "noncopyable.h"

namespace Orrin {

class Thread : public Noncopyable {
 public:
  Thread();
  // Stops the thread and waits for it to end before the object's storage
  // goes. A subclass whose Run uses members of its own calls Stop() and
  // WaitForEnd() first in its own destructor, since those members are gone by
  // the time this one runs.
  virtual ~Thread();
  virtual void Stop();
  // Waits without time-out for the thread to end, then closes its handle.
  // Without a handle (never started, or joined already) it returns at once.
  virtual void Join();
  virtual void Run() = 0;

  // Starts the system thread on ThreadProc. The result is not checked by the
  // launcher: when the start fails there is no handle, Run never runs and
  // Join returns at once.
  void Start();
  static unsigned __stdcall ThreadProc(void* object);

  bool IsRunning() const { return running_.load(); }
  // A closed gate keeps a started thread from beginning its work.
  void SetStartGate(bool open) { startGateOpen_.store(open); }
  // The thread deletes the object after its work; the owner then must not.
  void SetAutoDelete(bool autoDelete) { autoDelete_.store(autoDelete); }
  HANDLE handle() const { return threadHandle_; }
  std::uint32_t threadId() const { return threadId_; }

 protected:
  // Clears the running flag, opens the gate and waits for a started thread
  // to end (not when the thread deletes its own object).
  void WaitForEnd();

 private:
  HANDLE threadHandle_ = nullptr;
  unsigned threadId_ = 0;
  // Flags written by one thread and read by another without a lock.
  std::atomic<bool> running_{true};
  std::atomic<bool> startGateOpen_{true};
  std::atomic<bool> autoDelete_{false};
  std::atomic<bool> destroyed_{false};
  // Set by the thread itself just before it deletes an auto-delete object.
  bool deletingOnOwnThread_ = false;
};

}  // namespace Orrin
