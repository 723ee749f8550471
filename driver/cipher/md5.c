/*
 * Computes an MD5 digest over a message that may arrive in pieces. Md5Init comes first, then
 * Md5Update for each piece, then Md5Final once. The bit count in the context serves twice: it is
 * the length appended at the end, and it tells how full the 64-byte buffer is. Whole blocks go
 * through Md5Transform, which folds them into the four state words, and a shorter tail waits in
 * the buffer for the next call.
 */
#include "md5.h"

#include <string.h>

#include "secure_wipe.h"

/* n must stay within 1 to 31, because a shift by 32 is undefined; the steps use 4 to 23. */
#define ROTATE_LEFT(x, n) (((x) << (n)) | ((x) >> (32 - (n))))
#define F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
/* The argument a is assigned and evaluated several times, so it must be a plain variable. */
#define STEP(f, a, b, c, d, x, s, ac)                  \
    do {                                               \
        (a) += f((b), (c), (d)) + (x) + (uint32_t)(ac); \
        (a) = ROTATE_LEFT((a), (s));                   \
        (a) += (b);                                    \
    } while (0)

/* Assembling single bytes makes the result independent of host byte order and of the alignment of
   the input. */
static uint32_t LoadLittleEndian32(const uint8_t *bytes)
{
    return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16) |
           ((uint32_t)bytes[3] << 24);
}

static void Md5Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    uint32_t i;

    for (i = 0; i < 16; i++) {
        x[i] = LoadLittleEndian32(block + i * 4);
    }

    /* The variable names rotate from step to step instead of the values being moved. This round
       takes the words in order. */
    STEP(F, a, b, c, d, x[0], 7, 0xd76aa478); STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    STEP(F, c, d, a, b, x[2], 17, 0x242070db); STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf); STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    STEP(F, c, d, a, b, x[6], 17, 0xa8304613); STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    STEP(F, a, b, c, d, x[8], 7, 0x698098d8); STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1); STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    STEP(F, a, b, c, d, x[12], 7, 0x6b901122); STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    STEP(F, c, d, a, b, x[14], 17, 0xa679438e); STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    /* Word index starts at 1 and advances by 5 modulo 16. */
    STEP(G, a, b, c, d, x[1], 5, 0xf61e2562); STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
    STEP(G, c, d, a, b, x[11], 14, 0x265e5a51); STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    STEP(G, a, b, c, d, x[5], 5, 0xd62f105d); STEP(G, d, a, b, c, x[10], 9, 0x02441453);
    STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681); STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6); STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
    STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87); STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
    STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905); STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    STEP(G, c, d, a, b, x[7], 14, 0x676f02d9); STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    /* Word index starts at 5 and advances by 3 modulo 16. */
    STEP(H, a, b, c, d, x[5], 4, 0xfffa3942); STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122); STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    STEP(H, a, b, c, d, x[1], 4, 0xa4beea44); STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60); STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6); STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085); STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039); STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8); STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    /* Word index starts at 0 and advances by 7 modulo 16. */
    STEP(I, a, b, c, d, x[0], 6, 0xf4292244); STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    STEP(I, c, d, a, b, x[14], 15, 0xab9423a7); STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    STEP(I, a, b, c, d, x[12], 6, 0x655b59c3); STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    STEP(I, c, d, a, b, x[10], 15, 0xffeff47d); STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f); STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    STEP(I, c, d, a, b, x[6], 15, 0xa3014314); STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    STEP(I, a, b, c, d, x[4], 6, 0xf7537e82); STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb); STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    /* Adding to the old state, not replacing it, chains this block to the ones before. */
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    /* x holds a copy of the message block, which should not stay on the stack. */
    SecureWipe(x, sizeof(x));
}

void Md5Init(Md5Context *context)
{
    /* The buffer needs no clearing: with a zero count, its bytes are written before they are read. */
    context->count[0] = 0;
    context->count[1] = 0;
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
}

void Md5Update(Md5Context *context, const uint8_t *input, uint32_t length)
{
    /* Bytes already buffered: after 65 bytes the count is 520 bits, and 520 >> 3 masked with 0x3f
       gives 1. */
    uint32_t index = (context->count[0] >> 3) & 0x3f;
    uint32_t partLength = 64 - index;
    uint32_t i;

    context->count[0] += length << 3;
    /* A sum smaller than what was added means the low word wrapped, so carry into the high word. */
    if (context->count[0] < (length << 3)) {
        context->count[1]++;
    }
    /* The top three bits of length are lost by the shift above; a length of 0x20000000 adds 0 to
       the low word and 1 here. */
    context->count[1] += length >> 29;

    if (length >= partLength) {
        memcpy(&context->buffer[index], input, partLength);
        Md5Transform(context->state, context->buffer);
        /* Further whole blocks are hashed straight from the input. With 10 bytes buffered and 200
           arriving, 54 complete the buffer, two blocks follow, and 18 bytes are left for the copy
           below. */
        for (i = partLength; i + 63 < length; i += 64) {
            Md5Transform(context->state, &input[i]);
        }
        index = 0;
    } else {
        i = 0;
    }
    memcpy(&context->buffer[index], &input[i], length - i);
}

void Md5Final(uint8_t digest[MD5_DIGEST_LENGTH], Md5Context *context)
{
    static const uint8_t kPadding[64] = {0x80};
    uint8_t bits[8];
    uint32_t index, padLength, i;

    /* The length has to be saved before padding, because Md5Update counts the padding bytes too. */
    for (i = 0; i < 4; i++) {
        bits[i] = (uint8_t)(context->count[0] >> (8 * i));
        bits[i + 4] = (uint8_t)(context->count[1] >> (8 * i));
    }
    index = (context->count[0] >> 3) & 0x3f;
    /* Pads to 56 modulo 64 with at least one byte, so the 8 length bytes complete the last block:
       index 55 pads 1 byte, index 56 pads 64, the full size of kPadding. */
    padLength = (index < 56) ? (56 - index) : (120 - index);
    Md5Update(context, kPadding, padLength);
    Md5Update(context, bits, 8);

    for (i = 0; i < 4; i++) {
        digest[i * 4] = (uint8_t)context->state[i];
        digest[i * 4 + 1] = (uint8_t)(context->state[i] >> 8);
        digest[i * 4 + 2] = (uint8_t)(context->state[i] >> 16);
        digest[i * 4 + 3] = (uint8_t)(context->state[i] >> 24);
    }
    /* The context still holds message bytes and the state; it needs Md5Init before another
       message. */
    SecureWipe(context, sizeof(*context));
}
