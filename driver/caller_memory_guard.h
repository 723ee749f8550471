#ifndef TERVIX_DRIVER_CALLER_MEMORY_GUARD_H
#define TERVIX_DRIVER_CALLER_MEMORY_GUARD_H

/* A structured-exception guard for code that touches the caller's memory.
   GCC has no __try/__except, so the frame is built here by hand: a
   registration record on fs:[0] on x86, a scope-table entry for the C
   specific handler on x64. */

#include <ntddk.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The status a guarded routine gives when it faults. */
#define GUARD_FAULT_STATUS STATUS_ACCESS_VIOLATION

typedef NTSTATUS (*GuardedRoutine)(void *argument);

/* Runs routine(argument) and returns its status; when the routine raises an
   exception (a failed probe, an access to an invalid address) the routine is
   abandoned and GUARD_FAULT_STATUS is returned. The routine must not itself
   hold anything that needs releasing when it is abandoned. */
NTSTATUS RunGuarded(GuardedRoutine routine, void *argument);

#ifdef __cplusplus
}
#endif

#endif
