#ifndef TERVIX_CIPHER_RSA_PUBLIC_H
#define TERVIX_CIPHER_RSA_PUBLIC_H

/* RSA public-key encryption with PKCS #1 v1.5 padding (block type 2) for
   moduli up to 1024 bits. No private-key operation is needed here. */

#include <stdint.h>

#include "random_generator.h"

#ifdef __cplusplus
extern "C" {
#endif

#define RSA_MAX_MODULUS_BITS 1024u
#define RSA_MAX_MODULUS_LENGTH ((RSA_MAX_MODULUS_BITS + 7u) / 8u)

/* Error codes. */
#define RE_DATA 0x401u        /* the input, as a number, is not below the modulus */
#define RE_LEN 0x406u         /* the input is longer than the modulus length minus 11 */
#define RE_NEED_RANDOM 0x408u /* the generator is not seeded */

typedef struct RsaPublicKey {
    uint32_t bits;                            /* modulus length in bits */
    uint8_t modulus[RSA_MAX_MODULUS_LENGTH];  /* big-endian, zero-extended at the front */
    uint8_t exponent[RSA_MAX_MODULUS_LENGTH]; /* big-endian */
} RsaPublicKey;

/* Pads `input` to a block of the modulus length and encrypts it. On success
   writes exactly the modulus length of bytes and returns 0; on any failure
   writes nothing. */
int32_t RsaPublicEncrypt(uint8_t *output, uint32_t *outputLength, const uint8_t *input,
                         uint32_t inputLength, const RsaPublicKey *key,
                         RandomGenerator *generator);

/* The raw operation input ^ e mod n, written in the modulus length. */
int32_t RsaPublicBlock(uint8_t *output, uint32_t *outputLength, const uint8_t *input,
                       uint32_t inputLength, const RsaPublicKey *key);

#ifdef __cplusplus
}
#endif

#endif
