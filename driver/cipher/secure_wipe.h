#ifndef TERVIX_CIPHER_SECURE_WIPE_H
#define TERVIX_CIPHER_SECURE_WIPE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets a range to zero in a way the compiler cannot drop as a dead store:
   key material, seeds and temporary numbers must not outlive their use. */
void SecureWipe(void *data, size_t length);

#ifdef __cplusplus
}
#endif

#endif
