/*
 * Releases Windows handles reached through pointers to their storage.
 */
#include "scope_exit.h"

void ReleaseMutexAt(void* p) {
  HANDLE* owner = *static_cast<HANDLE**>(p);
  ReleaseMutex(*owner);
}

void CloseHandleAt(void* p) { CloseHandle(*static_cast<HANDLE*>(p)); }
