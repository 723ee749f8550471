/* The cipher's host functions in the kernel: non-paged pool and the kernel
   crypto provider's random source. */
#include <ntddk.h>

#include "cipher_platform.h"

/* "Trvx" as it shows in pool dumps (the tag is stored little-endian). */
#define TERVIX_POOL_TAG 0x78767254u

NTSTATUS NTAPI BCryptGenRandom(void *algorithm, PUCHAR buffer, ULONG length, ULONG flags);
#ifndef BCRYPT_USE_SYSTEM_PREFERRED_RNG
#define BCRYPT_USE_SYSTEM_PREFERRED_RNG 0x00000002
#endif

void *CipherAllocate(uint32_t size)
{
    return ExAllocatePoolWithTag(NonPagedPool, size, TERVIX_POOL_TAG);
}

void CipherFree(void *block)
{
    if (block != NULL) {
        ExFreePoolWithTag(block, TERVIX_POOL_TAG);
    }
}

int32_t CipherRandomBytes(uint8_t *output, uint32_t length)
{
    NTSTATUS status =
        BCryptGenRandom(NULL, output, length, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return NT_SUCCESS(status) ? 0 : -1;
}
