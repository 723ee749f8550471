#include "random_generator.h"

#include <string.h>

#include "cipher_platform.h"
#include "md5.h"
#include "rsa_public.h"
#include "secure_wipe.h"

/* state += digest, both 128-bit big-endian; the carry out of the top is dropped. */
static void AddBigEndian128(uint8_t state[16], const uint8_t addend[16])
{
    uint32_t carry = 0;
    int32_t i;
    for (i = 15; i >= 0; i--) {
        carry += (uint32_t)state[i] + addend[i];
        state[i] = (uint8_t)carry;
        carry >>= 8;
    }
}

static void IncrementBigEndian128(uint8_t state[16])
{
    int32_t i;
    for (i = 15; i >= 0; i--) {
        if (++state[i] != 0) {
            break;
        }
    }
}

int32_t RandomInit(RandomGenerator *generator)
{
    uint8_t seedByte = 0;
    uint8_t digest[MD5_DIGEST_LENGTH];
    Md5Context md5;
    int32_t result = 0;

    generator->bytesNeeded = RANDOM_SEED_BYTES;
    memset(generator->state, 0, sizeof(generator->state));
    generator->outputAvailable = 0;

    while (generator->bytesNeeded > 0) {
        if (CipherRandomBytes(&seedByte, 1) != 0) {
            /* Never pad with predictable bytes: stay unseeded. */
            result = RE_NEED_RANDOM;
            break;
        }
        Md5Init(&md5);
        Md5Update(&md5, &seedByte, 1);
        Md5Final(digest, &md5);
        AddBigEndian128(generator->state, digest);
        generator->bytesNeeded--;
        SecureWipe(digest, sizeof(digest));
        SecureWipe(&seedByte, sizeof(seedByte));
    }
    SecureWipe(&md5, sizeof(md5));
    return result;
}

int32_t RandomGenerateBytes(uint8_t *output, uint32_t length, RandomGenerator *generator)
{
    Md5Context md5;

    if (generator->bytesNeeded != 0) {
        return RE_NEED_RANDOM;
    }
    while (length > generator->outputAvailable) {
        uint32_t available = generator->outputAvailable;
        memcpy(output, &generator->output[16 - available], available);
        output += available;
        length -= available;

        Md5Init(&md5);
        Md5Update(&md5, generator->state, 16);
        Md5Final(generator->output, &md5);
        IncrementBigEndian128(generator->state);
        generator->outputAvailable = 16;
    }
    memcpy(output, &generator->output[16 - generator->outputAvailable], length);
    generator->outputAvailable -= length;
    return 0;
}
