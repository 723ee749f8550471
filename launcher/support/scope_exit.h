// Release steps for kernel objects held for a scope.
#pragma once

#include <windows.h>

// p points at a stored pointer to an object whose first member is a mutex
// handle; releases that mutex.
void ReleaseMutexAt(void* p);
// Closes the handle stored at p.
void CloseHandleAt(void* p);

// Releases a mutex that the scope has taken, on every way out of the scope.
class ScopedMutexRelease {
 public:
  explicit ScopedMutexRelease(HANDLE mutex) : holder_{mutex}, self_(&holder_) {}
  ~ScopedMutexRelease() { ReleaseMutexAt(&self_); }
  ScopedMutexRelease(const ScopedMutexRelease&) = delete;
  ScopedMutexRelease& operator=(const ScopedMutexRelease&) = delete;

 private:
  struct Holder {
    HANDLE mutex;
  } holder_;
  Holder* self_;
};

// Waits without time-out for a mutex and releases it when the scope ends.
class ScopedMutexLock {
 public:
  explicit ScopedMutexLock(HANDLE mutex) : release_((WaitForSingleObject(mutex, INFINITE), mutex)) {}

 private:
  ScopedMutexRelease release_;
};

// Owns a handle for a scope.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) CloseHandleAt(&handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};
