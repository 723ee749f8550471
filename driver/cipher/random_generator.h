#ifndef TERVIX_CIPHER_RANDOM_GENERATOR_H
#define TERVIX_CIPHER_RANDOM_GENERATOR_H

/* MD5-based byte generator that supplies the RSA padding bytes. It is seeded
   with 256 bytes of the platform's cryptographic source. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RANDOM_SEED_BYTES 256u

typedef struct RandomGenerator {
    uint32_t bytesNeeded;     /* seed bytes still required; 0 when seeded */
    uint8_t state[16];        /* 128-bit big-endian number */
    uint32_t outputAvailable; /* unread bytes at the end of `output` */
    uint8_t output[16];
} RandomGenerator;

/* Sets the record up and seeds it. Returns 0, or RE_NEED_RANDOM when the
   random source failed; the record then stays unseeded and every draw fails. */
int32_t RandomInit(RandomGenerator *generator);
/* Returns 0, or RE_NEED_RANDOM (nothing written) when the record is not seeded. */
int32_t RandomGenerateBytes(uint8_t *output, uint32_t length, RandomGenerator *generator);

#ifdef __cplusplus
}
#endif

#endif
