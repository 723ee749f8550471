#include "big_number.h"

#include "secure_wipe.h"

#define HALF_BITS 16
#define MAX_HALF 0xffffu
#define LOW_HALF(x) ((x) & MAX_HALF)
#define HIGH_HALF(x) (((x) >> HALF_BITS) & MAX_HALF)
#define TO_HIGH_HALF(x) ((NnDigit)(x) << HALF_BITS)

void NnDecode(NnDigit *a, uint32_t digits, const uint8_t *bytes, uint32_t length)
{
    uint32_t i = 0;
    uint32_t j = length;
    for (; i < digits && j > 0; i++) {
        NnDigit digit = 0;
        uint32_t shift;
        for (shift = 0; j > 0 && shift < NN_DIGIT_BITS; shift += 8) {
            digit |= (NnDigit)bytes[--j] << shift;
        }
        a[i] = digit;
    }
    for (; i < digits; i++) {
        a[i] = 0;
    }
}

void NnEncode(uint8_t *bytes, uint32_t length, const NnDigit *a, uint32_t digits)
{
    uint32_t i = 0;
    uint32_t j = length;
    for (; i < digits && j > 0; i++) {
        NnDigit digit = a[i];
        uint32_t shift;
        for (shift = 0; j > 0 && shift < NN_DIGIT_BITS; shift += 8) {
            bytes[--j] = (uint8_t)(digit >> shift);
        }
    }
    while (j > 0) {
        bytes[--j] = 0;
    }
}

void NnAssign(NnDigit *a, const NnDigit *b, uint32_t digits)
{
    uint32_t i;
    for (i = 0; i < digits; i++) {
        a[i] = b[i];
    }
}

void NnAssignZero(NnDigit *a, uint32_t digits)
{
    uint32_t i;
    for (i = 0; i < digits; i++) {
        a[i] = 0;
    }
}

int32_t NnCompare(const NnDigit *a, const NnDigit *b, uint32_t digits)
{
    while (digits-- > 0) {
        if (a[digits] > b[digits]) {
            return 1;
        }
        if (a[digits] < b[digits]) {
            return -1;
        }
    }
    return 0;
}

uint32_t NnDigits(const NnDigit *a, uint32_t digits)
{
    while (digits > 0 && a[digits - 1] == 0) {
        digits--;
    }
    return digits;
}

static uint32_t DigitBits(NnDigit a)
{
    uint32_t bits = 0;
    while (a != 0) {
        a >>= 1;
        bits++;
    }
    return bits;
}

NnDigit NnSub(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t digits)
{
    NnDigit borrow = 0;
    uint32_t i;
    for (i = 0; i < digits; i++) {
        uint64_t difference = (uint64_t)b[i] - c[i] - borrow;
        a[i] = (NnDigit)difference;
        borrow = (NnDigit)(difference >> 63);
    }
    return borrow;
}

NnDigit NnLShift(NnDigit *a, const NnDigit *b, uint32_t bits, uint32_t digits)
{
    NnDigit carry = 0;
    uint32_t i;
    if (bits >= NN_DIGIT_BITS) {
        return 0;
    }
    for (i = 0; i < digits; i++) {
        NnDigit digit = b[i];
        a[i] = (digit << bits) | carry;
        carry = bits ? (digit >> (NN_DIGIT_BITS - bits)) : 0;
    }
    return carry;
}

NnDigit NnRShift(NnDigit *a, const NnDigit *b, uint32_t bits, uint32_t digits)
{
    NnDigit carry = 0;
    if (bits >= NN_DIGIT_BITS) {
        return 0;
    }
    while (digits-- > 0) {
        NnDigit digit = b[digits];
        a[digits] = (digit >> bits) | carry;
        carry = bits ? (digit << (NN_DIGIT_BITS - bits)) : 0;
    }
    return carry;
}

NnDigit NnAddDigitMult(NnDigit *a, const NnDigit *b, NnDigit c, const NnDigit *d, uint32_t digits)
{
    uint64_t carry = 0;
    uint32_t i;
    if (c == 0) {
        NnAssign(a, b, digits);
        return 0;
    }
    for (i = 0; i < digits; i++) {
        /* At most (2^32-1)^2 + 2 * (2^32-1) = 2^64 - 1: no overflow. */
        uint64_t sum = (uint64_t)c * d[i] + b[i] + carry;
        a[i] = (NnDigit)sum;
        carry = sum >> 32;
    }
    return (NnDigit)carry;
}

NnDigit NnSubDigitMult(NnDigit *a, const NnDigit *b, NnDigit c, const NnDigit *d, uint32_t digits)
{
    uint64_t borrow = 0;
    uint32_t i;
    if (c == 0) {
        NnAssign(a, b, digits);
        return 0;
    }
    for (i = 0; i < digits; i++) {
        uint64_t product = (uint64_t)c * d[i] + borrow;
        NnDigit low = (NnDigit)product;
        NnDigit digit = b[i];
        a[i] = digit - low;
        borrow = (product >> 32) + (digit < low ? 1u : 0u);
    }
    return (NnDigit)borrow;
}

void NnMult(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t digits)
{
    NnDigit product[NN_MAX_PRODUCT_DIGITS];
    uint32_t bDigits, cDigits, i;

    NnAssignZero(product, 2 * digits);
    bDigits = NnDigits(b, digits);
    cDigits = NnDigits(c, digits);
    for (i = 0; i < bDigits; i++) {
        product[i + cDigits] += NnAddDigitMult(&product[i], &product[i], b[i], c, cDigits);
    }
    NnAssign(a, product, 2 * digits);
    SecureWipe(product, sizeof(product));
}

NnDigit NnDigitDiv(const NnDigit b[2], NnDigit c)
{
    NnDigit low = b[0], high = b[1];
    NnDigit cHigh = HIGH_HALF(c), cLow = LOW_HALF(c);
    NnDigit quotientHigh, quotientLow, u, v;

    /* High half of the quotient: underestimate from the divisor's top half,
       subtract, then correct upwards. */
    quotientHigh = (cHigh == MAX_HALF) ? HIGH_HALF(high) : high / (cHigh + 1);
    u = quotientHigh * cLow;
    v = quotientHigh * cHigh;
    if ((low -= TO_HIGH_HALF(u)) > (NN_MAX_DIGIT - TO_HIGH_HALF(u))) {
        high--;
    }
    high -= HIGH_HALF(u);
    high -= v;
    while (high > cHigh || (high == cHigh && low >= TO_HIGH_HALF(cLow))) {
        if ((low -= TO_HIGH_HALF(cLow)) > NN_MAX_DIGIT - TO_HIGH_HALF(cLow)) {
            high--;
        }
        high -= cHigh;
        quotientHigh++;
    }

    /* Low half the same way. */
    quotientLow = (cHigh == MAX_HALF) ? LOW_HALF(high)
                                      : (TO_HIGH_HALF(high) + HIGH_HALF(low)) / (cHigh + 1);
    u = quotientLow * cLow;
    v = quotientLow * cHigh;
    if ((low -= u) > (NN_MAX_DIGIT - u)) {
        high--;
    }
    if ((low -= TO_HIGH_HALF(v)) > (NN_MAX_DIGIT - TO_HIGH_HALF(v))) {
        high--;
    }
    high -= HIGH_HALF(v);
    while (high > 0 || low >= c) {
        if ((low -= c) > NN_MAX_DIGIT - c) {
            high--;
        }
        quotientLow++;
    }
    return TO_HIGH_HALF(quotientHigh) + quotientLow;
}

void NnDiv(NnDigit *quotient, NnDigit *remainder, const NnDigit *c, uint32_t cDigits,
           const NnDigit *d, uint32_t dDigits)
{
    NnDigit shiftedC[NN_MAX_PRODUCT_DIGITS + 1];
    NnDigit shiftedD[NN_MAX_DIGITS];
    NnDigit top, estimate;
    uint32_t ddDigits, shift;
    int32_t i;

    ddDigits = NnDigits(d, dDigits);
    if (ddDigits == 0) {
        return;
    }

    /* Normalise so the divisor's top digit has its top bit set; the estimate
       below is then never more than a few units short. */
    shift = NN_DIGIT_BITS - DigitBits(d[ddDigits - 1]);
    NnAssignZero(shiftedC, NN_MAX_PRODUCT_DIGITS + 1);
    NnAssignZero(shiftedD, NN_MAX_DIGITS);
    shiftedC[cDigits] = NnLShift(shiftedC, c, shift, cDigits);
    NnLShift(shiftedD, d, shift, ddDigits);
    top = shiftedD[ddDigits - 1];

    NnAssignZero(quotient, cDigits);
    for (i = (int32_t)cDigits - (int32_t)ddDigits; i >= 0; i--) {
        if (top == NN_MAX_DIGIT) {
            estimate = shiftedC[i + ddDigits];
        } else {
            estimate = NnDigitDiv(&shiftedC[i + ddDigits - 1], top + 1);
        }
        shiftedC[i + ddDigits] -= NnSubDigitMult(&shiftedC[i], &shiftedC[i], estimate, shiftedD,
                                                 ddDigits);
        while (shiftedC[i + ddDigits] != 0 ||
               NnCompare(&shiftedC[i], shiftedD, ddDigits) >= 0) {
            estimate++;
            shiftedC[i + ddDigits] -= NnSub(&shiftedC[i], &shiftedC[i], shiftedD, ddDigits);
        }
        quotient[i] = estimate;
    }

    NnAssignZero(remainder, dDigits);
    NnRShift(remainder, shiftedC, shift, ddDigits);

    SecureWipe(shiftedC, sizeof(shiftedC));
    SecureWipe(shiftedD, sizeof(shiftedD));
}

void NnMod(NnDigit *a, const NnDigit *b, uint32_t bDigits, const NnDigit *c, uint32_t cDigits)
{
    NnDigit quotient[NN_MAX_PRODUCT_DIGITS];
    NnDiv(quotient, a, b, bDigits, c, cDigits);
    SecureWipe(quotient, sizeof(quotient));
}

/* Kept out of line so its product buffer is not added to the caller's frame. */
__attribute__((noinline)) void NnModMult(NnDigit *a, const NnDigit *b, const NnDigit *c, const NnDigit *d, uint32_t digits)
{
    NnDigit product[NN_MAX_PRODUCT_DIGITS];
    NnMult(product, b, c, digits);
    NnMod(a, product, 2 * digits, d, digits);
    SecureWipe(product, sizeof(product));
}

void NnModExp(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t cDigits, const NnDigit *d,
              uint32_t dDigits)
{
    NnDigit powers[3][NN_MAX_DIGITS];
    NnDigit t[NN_MAX_DIGITS];
    int32_t i;
    uint32_t bits;

    /* powers[k] = b^(k+1) mod d */
    NnAssignZero(&powers[0][0], 3 * NN_MAX_DIGITS);
    NnAssign(powers[0], b, dDigits);
    NnModMult(powers[1], powers[0], b, d, dDigits);
    NnModMult(powers[2], powers[1], b, d, dDigits);

    NnAssignZero(t, dDigits);
    t[0] = 1;

    cDigits = NnDigits(c, cDigits);
    for (i = (int32_t)cDigits - 1; i >= 0; i--) {
        NnDigit digit = c[i];
        bits = NN_DIGIT_BITS;
        if (i == (int32_t)(cDigits - 1)) {
            while ((digit >> (NN_DIGIT_BITS - 2)) == 0) {
                digit <<= 2;
                bits -= 2;
            }
        }
        for (; bits > 0; bits -= 2, digit <<= 2) {
            uint32_t pair = (uint32_t)(digit >> (NN_DIGIT_BITS - 2));
            NnModMult(t, t, t, d, dDigits);
            NnModMult(t, t, t, d, dDigits);
            if (pair != 0) {
                NnModMult(t, t, powers[pair - 1], d, dDigits);
            }
        }
    }

    NnAssign(a, t, dDigits);
    SecureWipe(powers, sizeof(powers));
    SecureWipe(t, sizeof(t));
}
