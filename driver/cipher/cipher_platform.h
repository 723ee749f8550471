#ifndef TERVIX_CIPHER_CIPHER_PLATFORM_H
#define TERVIX_CIPHER_CIPHER_PLATFORM_H

/* What the cipher code needs from the environment it is linked into. The
   driver implements these on top of the kernel (non-paged pool, the kernel's
   cryptographic random source); the tests link their own versions, which can
   fail on demand and give a fixed random stream. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Memory for one handshake; NULL when none is available. */
void *CipherAllocate(uint32_t size);
void CipherFree(void *block);

/* Fills `length` bytes from a cryptographic random source; returns 0 on
   success and nonzero when the source failed. */
int32_t CipherRandomBytes(uint8_t *output, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
