#ifndef TERVIX_CIPHER_CIPHER_CONTEXT_H
#define TERVIX_CIPHER_CIPHER_CONTEXT_H

/* The caller-owned session cipher state (4176 bytes, little-endian words). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BLOWFISH_ROUNDS 16

typedef struct CipherContext {
    uint32_t p[BLOWFISH_ROUNDS + 2]; /* Blowfish P-array */
    uint32_t s[4][256];              /* Blowfish S-boxes S0..S3 */
    uint32_t enabled;                /* the caller's switch; only read here */
    uint32_t keyed;                  /* 1 once a handshake installed a key */
} CipherContext;

/* Words 0-1041: what is wiped before a new key goes in. */
#define CIPHER_CONTEXT_TABLE_BYTES (sizeof(uint32_t) * (BLOWFISH_ROUNDS + 2 + 4 * 256))

#ifdef __cplusplus
}
#endif

#endif
