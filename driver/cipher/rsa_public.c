#include "rsa_public.h"

#include <string.h>

#include "big_number.h"
#include "secure_wipe.h"

int32_t RsaPublicEncrypt(uint8_t *output, uint32_t *outputLength, const uint8_t *input,
                         uint32_t inputLength, const RsaPublicKey *key,
                         RandomGenerator *generator)
{
    uint8_t block[RSA_MAX_MODULUS_LENGTH];
    uint8_t drawn = 0;
    uint32_t modulusLength = (key->bits + 7) / 8;
    uint32_t i;
    int32_t status = 0;

    if (modulusLength > RSA_MAX_MODULUS_LENGTH || inputLength + 11 > modulusLength) {
        return (int32_t)RE_LEN;
    }

    block[0] = 0x00;
    block[1] = 0x02;
    for (i = 2; i < modulusLength - inputLength - 1; i++) {
        do {
            status = RandomGenerateBytes(&drawn, 1, generator);
        } while (status == 0 && drawn == 0);
        if (status != 0) {
            break;
        }
        block[i] = drawn;
    }
    if (status == 0) {
        block[i++] = 0x00;
        memcpy(&block[i], input, inputLength);
        status = RsaPublicBlock(output, outputLength, block, modulusLength, key);
    }

    SecureWipe(block, sizeof(block));
    SecureWipe(&drawn, sizeof(drawn));
    return status;
}

int32_t RsaPublicBlock(uint8_t *output, uint32_t *outputLength, const uint8_t *input,
                       uint32_t inputLength, const RsaPublicKey *key)
{
    NnDigit c[NN_MAX_DIGITS], e[NN_MAX_DIGITS], m[NN_MAX_DIGITS], n[NN_MAX_DIGITS];
    uint32_t eDigits, nDigits;
    uint32_t modulusLength = (key->bits + 7) / 8;
    int32_t status = 0;

    NnDecode(m, NN_MAX_DIGITS, input, inputLength);
    NnDecode(n, NN_MAX_DIGITS, key->modulus, RSA_MAX_MODULUS_LENGTH);
    NnDecode(e, NN_MAX_DIGITS, key->exponent, RSA_MAX_MODULUS_LENGTH);
    nDigits = NnDigits(n, NN_MAX_DIGITS);
    eDigits = NnDigits(e, NN_MAX_DIGITS);

    if (modulusLength > RSA_MAX_MODULUS_LENGTH || nDigits == 0 ||
        NnCompare(m, n, NN_MAX_DIGITS) >= 0) {
        status = (int32_t)RE_DATA;
    } else {
        NnModExp(c, m, e, eDigits, n, nDigits);
        NnEncode(output, modulusLength, c, nDigits);
        *outputLength = modulusLength;
    }

    SecureWipe(c, sizeof(c));
    SecureWipe(m, sizeof(m));
    SecureWipe(e, sizeof(e));
    SecureWipe(n, sizeof(n));
    return status;
}
