/*
 * Implements a Feistel cipher on a 64-bit block held as two 32-bit halves. BlowfishSetKey has to
 * fill the P-array and S-boxes first, and it runs the encryption itself to derive them; afterwards
 * both block functions only read the context. Decryption is the same network with the P-array
 * walked backwards.
 */
#include "blowfish.h"

#include <string.h>

#define BLOWFISH_F(context, x)                                                        \
    ((((context)->s[0][(x) >> 24] + (context)->s[1][((x) >> 16) & 0xff]) ^            \
      (context)->s[2][((x) >> 8) & 0xff]) +                                           \
     (context)->s[3][(x) & 0xff])

void BlowfishEncryptBlock(const CipherContext *context, uint32_t *left, uint32_t *right)
{
    uint32_t l = *left, r = *right;
    uint32_t i;
    for (i = 0; i < BLOWFISH_ROUNDS; i += 2) {
        /* Two rounds per pass with l and r exchanging roles, so no swap is needed here; the
           crossed stores after the loop set the final order. */
        l ^= context->p[i];
        r ^= BLOWFISH_F(context, l);
        r ^= context->p[i + 1];
        l ^= BLOWFISH_F(context, r);
    }
    *left = r ^ context->p[BLOWFISH_ROUNDS + 1];
    *right = l ^ context->p[BLOWFISH_ROUNDS];
}

void BlowfishDecryptBlock(const CipherContext *context, uint32_t *left, uint32_t *right)
{
    uint32_t l = *left, r = *right;
    uint32_t i;
    for (i = BLOWFISH_ROUNDS + 1; i > 1; i -= 2) {
        l ^= context->p[i];
        r ^= BLOWFISH_F(context, l);
        r ^= context->p[i - 1];
        l ^= BLOWFISH_F(context, r);
    }
    *left = r ^ context->p[0];
    *right = l ^ context->p[1];
}

void BlowfishSetKey(CipherContext *context, const uint8_t *key, uint32_t length)
{
    uint32_t left = 0, right = 0;
    uint32_t i, j, box, keyIndex = 0;

    memcpy(context->s, kBlowfishInitialS, sizeof(context->s));
    for (i = 0; i < BLOWFISH_ROUNDS + 2; i++) {
        uint32_t data = 0;
        for (j = 0; j < 4; j++) {
            data = (data << 8) | key[keyIndex];
            /* A 5-byte key gives the words k0k1k2k3, then k4k0k1k2. */
            if (++keyIndex >= length) {
                keyIndex = 0;
            }
        }
        context->p[i] = kBlowfishInitialP[i] ^ data;
    }

    for (i = 0; i < BLOWFISH_ROUNDS + 2; i += 2) {
        /* The block carries over between calls and each result replaces entries the next call
           already sees, so the order is fixed. */
        BlowfishEncryptBlock(context, &left, &right);
        context->p[i] = left;
        context->p[i + 1] = right;
    }
    for (box = 0; box < 4; box++) {
        for (i = 0; i < 256; i += 2) {
            BlowfishEncryptBlock(context, &left, &right);
            context->s[box][i] = left;
            context->s[box][i + 1] = right;
        }
    }
}
