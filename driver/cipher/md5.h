#ifndef TERVIX_CIPHER_MD5_H
#define TERVIX_CIPHER_MD5_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MD5_DIGEST_LENGTH 16

/* RFC 1321 digest state: chaining words, bit count (low word first) and the
   partial input block. */
typedef struct Md5Context {
    uint32_t state[4];
    uint32_t count[2];
    uint8_t buffer[64];
} Md5Context;

void Md5Init(Md5Context *context);
void Md5Update(Md5Context *context, const uint8_t *input, uint32_t length);
/* Writes the digest and wipes the whole context. */
void Md5Final(uint8_t digest[MD5_DIGEST_LENGTH], Md5Context *context);

#ifdef __cplusplus
}
#endif

#endif
