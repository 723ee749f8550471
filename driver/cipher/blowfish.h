#ifndef TERVIX_CIPHER_BLOWFISH_H
#define TERVIX_CIPHER_BLOWFISH_H

/* Blowfish (64-bit block, 16 rounds) on the tables of a CipherContext. */

#include <stdint.h>

#include "cipher_context.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const uint32_t kBlowfishInitialP[BLOWFISH_ROUNDS + 2];
extern const uint32_t kBlowfishInitialS[4][256];

/* The standard key schedule; the key is used cyclically, so only its first 72
   bytes take effect. `length` must be at least 1. */
void BlowfishSetKey(CipherContext *context, const uint8_t *key, uint32_t length);
void BlowfishEncryptBlock(const CipherContext *context, uint32_t *left, uint32_t *right);
void BlowfishDecryptBlock(const CipherContext *context, uint32_t *left, uint32_t *right);

#ifdef __cplusplus
}
#endif

#endif
