#include "caller_memory_guard.h"

#if defined(__x86_64__)

/* Scope-table filter: every exception inside the guarded range is handled. */
LONG TervixGuardFilter(EXCEPTION_POINTERS *pointers, void *establisherFrame)
{
    (void)pointers;
    (void)establisherFrame;
    return EXCEPTION_EXECUTE_HANDLER;
}

/* The C specific handler unwinds to .Ltervix_guard_end when the call faults;
   `status` then still holds the fault status, since the store after the call
   never ran. The function must keep its one copy of the labels. */
__attribute__((noinline, noclone)) NTSTATUS RunGuarded(GuardedRoutine routine, void *argument)
{
    volatile NTSTATUS status = GUARD_FAULT_STATUS;
    __asm__ __volatile__(
        ".Ltervix_guard_begin:\n"
        "\t.seh_handler __C_specific_handler, @except\n"
        "\t.seh_handlerdata\n"
        "\t.long 1\n"
        "\t.rva .Ltervix_guard_begin, .Ltervix_guard_end, TervixGuardFilter, .Ltervix_guard_end\n"
        "\t.text\n" ::: "memory");
    status = routine(argument);
    __asm__ __volatile__("\tnop\n.Ltervix_guard_end:\n\tnop\n" ::: "memory");
    return status;
}

#elif defined(__i386__)

/* x86: RunGuarded (below, in assembly) pushes a registration record
   {previous, handler, saved ebp} on fs:[0]. On an exception the handler first
   lets the system unwind every frame above ours, then resumes RunGuarded's
   epilogue with esp at the record, its ebp restored and the fault status. */
void TervixGuardResume(void *registration);

#ifndef EXCEPTION_UNWINDING
#define EXCEPTION_UNWINDING 0x2
#endif
#ifndef EXCEPTION_EXIT_UNWIND
#define EXCEPTION_EXIT_UNWIND 0x4
#endif
/* Exported by the kernel on x86: unwinds the registration records above
   `targetFrame`, calling each with the unwinding flag. */
NTSYSAPI VOID NTAPI RtlUnwind(PVOID targetFrame, PVOID targetIp, PEXCEPTION_RECORD record,
                              PVOID returnValue);

EXCEPTION_DISPOSITION __cdecl TervixGuardHandler(EXCEPTION_RECORD *record, void *registration,
                                                 CONTEXT *context, void *dispatcher)
{
    (void)context;
    (void)dispatcher;
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    RtlUnwind(registration, NULL, record, NULL);
    TervixGuardResume(registration);
    return ExceptionContinueSearch; /* not reached */
}

__asm__(
    "\t.text\n"
    "\t.globl _RunGuarded\n"
    "\t.def _RunGuarded; .scl 2; .type 32; .endef\n"
    "_RunGuarded:\n"
    "\tpushl %ebp\n"
    "\tmovl %esp, %ebp\n"
    "\tpushl %ebx\n"
    "\tpushl %esi\n"
    "\tpushl %edi\n"
    "\tpushl %ebp\n"                    /* record + 8: ebp to resume with */
    "\tpushl $_TervixGuardHandler\n"    /* record + 4 */
    "\tpushl %fs:0\n"                   /* record + 0 */
    "\tmovl %esp, %fs:0\n"
    "\tpushl 12(%ebp)\n"
    "\tcall *8(%ebp)\n"
    "\taddl $4, %esp\n"
    "Ltervix_guard_done:\n"
    "\tpopl %ecx\n"
    "\tmovl %ecx, %fs:0\n"
    "\taddl $8, %esp\n"
    "\tpopl %edi\n"
    "\tpopl %esi\n"
    "\tpopl %ebx\n"
    "\tpopl %ebp\n"
    "\tret\n"
    "\t.globl _TervixGuardResume\n"
    "\t.def _TervixGuardResume; .scl 2; .type 32; .endef\n"
    "_TervixGuardResume:\n"
    "\tmovl 4(%esp), %esp\n"
    "\tmovl 8(%esp), %ebp\n"
    "\tmovl $0xC0000005, %eax\n"
    "\tjmp Ltervix_guard_done\n");

#else
#error "RunGuarded needs an x86 or x64 target"
#endif
