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
    uint64_t carry = c;
    uint32_t i;
    if (c == 0) {
        NnAssign(a, b, digits);
        return 0;
    }
    /* b - c * d = b + c * (~d) + c - c * 2^(32 * digits), ~d being d with
       every bit flipped: an addition, whose carry chain is shorter than a
       borrow's. The borrow out is c less the carry out. */
    for (i = 0; i < digits; i++) {
        /* At most (2^32-1)^2 + 2 * (2^32-1) = 2^64 - 1: no overflow. */
        uint64_t sum = (uint64_t)c * (NnDigit)~d[i] + b[i] + carry;
        a[i] = (NnDigit)sum;
        carry = sum >> 32;
    }
    return c - (NnDigit)carry;
}

/* a[0 .. n] += c0 * d[0 .. n-1] + c1 * d[skip .. n-1] * 2^32, skip being 0
   or 1: two multiplier digits per pass over d, so two carry chains run side by
   side and each digit of a is loaded and stored once for both. Returns the
   carry out of a[n] (the caller keeps the total within its digits). n >= 1. */
static NnDigit AddTwoDigitMult(NnDigit *a, NnDigit c0, NnDigit c1, const NnDigit *d, uint32_t n,
                               uint32_t skip)
{
    NnDigit c1First = skip ? 0 : c1;
    uint64_t carry0, carry1 = 0, sum, top;
    uint32_t j;

    sum = (uint64_t)c0 * d[0] + a[0];
    a[0] = (NnDigit)sum;
    carry0 = sum >> 32;
    if (n > 1) {
        sum = (uint64_t)c0 * d[1] + a[1] + carry0;
        carry0 = sum >> 32;
        sum = (uint64_t)c1First * d[0] + (NnDigit)sum;
        a[1] = (NnDigit)sum;
        carry1 = sum >> 32;
    }
    for (j = 2; j < n; j++) {
        sum = (uint64_t)c0 * d[j] + a[j] + carry0;
        carry0 = sum >> 32;
        sum = (uint64_t)c1 * d[j - 1] + (NnDigit)sum + carry1;
        a[j] = (NnDigit)sum;
        carry1 = sum >> 32;
    }
    top = (uint64_t)a[n] + carry0;
    sum = (uint64_t)(n > 1 ? c1 : c1First) * d[n - 1] + (NnDigit)top + carry1;
    a[n] = (NnDigit)sum;
    return (NnDigit)((sum >> 32) + (top >> 32));
}

void NnMult(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t digits)
{
    NnDigit product[NN_MAX_PRODUCT_DIGITS];
    uint32_t bDigits, cDigits, i;

    NnAssignZero(product, 2 * digits);
    bDigits = NnDigits(b, digits);
    cDigits = NnDigits(c, digits);
    for (i = 0; cDigits > 0 && i + 1 < bDigits; i += 2) {
        product[i + cDigits + 1] += AddTwoDigitMult(&product[i], b[i], b[i + 1], c, cDigits, 0);
    }
    if (i < bDigits) {
        product[i + cDigits] += NnAddDigitMult(&product[i], &product[i], b[i], c, cDigits);
    }
    NnAssign(a, product, 2 * digits);
    SecureWipe(product, sizeof(product));
}

/* a = b * b into 2 * digits digits; a must not overlap b. A square has every
   cross product twice, so each is computed once, the sum doubled, and the
   squares of the digits added: about half the digit products of NnMult. */
static void NnSquare(NnDigit *a, const NnDigit *b, uint32_t digits)
{
    uint64_t carry = 0;
    uint32_t bDigits, i;

    NnAssignZero(a, 2 * digits);
    bDigits = NnDigits(b, digits);
    /* Rows i and i + 1 together: row i is b[i] * b[i+1 ..] from digit 2i + 1,
       row i + 1 the same multiplicand without its first digit, one digit up. */
    for (i = 0; i + 2 < bDigits; i += 2) {
        a[i + bDigits + 1] += AddTwoDigitMult(&a[2 * i + 1], b[i], b[i + 1], &b[i + 1],
                                              bDigits - i - 1, 1);
    }
    for (; i + 1 < bDigits; i++) {
        a[i + bDigits] += NnAddDigitMult(&a[2 * i + 1], &a[2 * i + 1], b[i], &b[i + 1],
                                         bDigits - i - 1);
    }
    /* Double the cross sum (below b^2 / 2, so nothing is shifted out) and add
       the squares of the digits, in one pass. */
    for (i = 0; i < bDigits; i++) {
        uint64_t square = (uint64_t)b[i] * b[i];
        NnDigit low = a[2 * i], high = a[2 * i + 1];
        uint64_t sum = ((uint64_t)low << 1) + (NnDigit)square + carry;
        a[2 * i] = (NnDigit)sum;
        sum = ((uint64_t)high << 1) + (square >> 32) + (sum >> 32);
        a[2 * i + 1] = (NnDigit)sum;
        carry = sum >> 32;
    }
}

/* The 16-bit-halves division: underestimate each quotient half from the
   divisor's top half, subtract, then correct upwards. Exact when b[1] < c and
   c's top half is nonzero. */
static NnDigit DigitDivByHalves(const NnDigit b[2], NnDigit c)
{
    NnDigit low = b[0], high = b[1];
    NnDigit cHigh = HIGH_HALF(c), cLow = LOW_HALF(c);
    NnDigit quotientHigh, quotientLow, u, v;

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

NnDigit NnDigitDiv(const NnDigit b[2], NnDigit c)
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    /* The processor's 64-by-32 divide: one instruction, no 64-bit division
       helper from libgcc (the driver links without a C runtime). It faults
       when the quotient does not fit, so that case keeps the portable path. */
    if (b[1] < c) {
        NnDigit quotient, remainder;
        __asm__("divl %4" : "=a"(quotient), "=d"(remainder) : "a"(b[0]), "d"(b[1]), "rm"(c) : "cc");
        (void)remainder;
        return quotient;
    }
#endif
    return DigitDivByHalves(b, c);
}

void NnDiv(NnDigit *quotient, NnDigit *remainder, const NnDigit *c, uint32_t cDigits,
           const NnDigit *d, uint32_t dDigits)
{
    NnDigit shiftedC[NN_MAX_PRODUCT_DIGITS + 1];
    NnDigit shiftedD[NN_MAX_DIGITS];
    NnDigit top, next, roundUp, estimate;
    uint32_t ddDigits, shift;
    int32_t i;

    ddDigits = NnDigits(d, dDigits);
    if (ddDigits == 0) {
        return;
    }

    /* Normalise so the divisor's top digit has its top bit set. */
    shift = NN_DIGIT_BITS - DigitBits(d[ddDigits - 1]);
    NnAssignZero(shiftedC, NN_MAX_PRODUCT_DIGITS + 1);
    NnAssignZero(shiftedD, NN_MAX_DIGITS);
    shiftedC[cDigits] = NnLShift(shiftedC, c, shift, cDigits);
    NnLShift(shiftedD, d, shift, ddDigits);
    top = shiftedD[ddDigits - 1];
    /* The estimate divides by the divisor's top two digits rounded up, so it
       never exceeds the true quotient digit and is almost always equal to it:
       the correction below then rarely runs. A one-digit divisor is exact. */
    next = ddDigits >= 2 ? shiftedD[ddDigits - 2] : 0;
    roundUp = ddDigits >= 2 ? 1 : 0;

    NnAssignZero(quotient, cDigits);
    for (i = (int32_t)cDigits - (int32_t)ddDigits; i >= 0; i--) {
        NnDigit high = shiftedC[i + ddDigits];
        NnDigit middle = shiftedC[i + ddDigits - 1];
        NnDigit low = ddDigits >= 2 ? shiftedC[i + ddDigits - 2] : 0;
        uint64_t partial;

        /* high <= top, because the remainder so far is below the divisor. */
        if (high == top) {
            estimate = NN_MAX_DIGIT;
            partial = (((uint64_t)high << 32) | middle) - (uint64_t)top * NN_MAX_DIGIT;
        } else {
            estimate = NnDigitDiv(&shiftedC[i + ddDigits - 1], top);
            partial = (((uint64_t)high << 32) | middle) - (uint64_t)top * estimate;
        }
        /* Lower the estimate while it times (top, next + roundUp) exceeds
           (high, middle, low); `partial` is (high, middle) - estimate * top.
           At most three steps. */
        while ((partial >> 32) == 0 &&
               (uint64_t)estimate * next + (uint64_t)estimate * roundUp > ((partial << 32) | low)) {
            estimate--;
            partial += top;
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
    if (b == c) {
        NnSquare(product, b, digits);
    } else {
        NnMult(product, b, c, digits);
    }
    NnMod(a, product, 2 * digits, d, digits);
    SecureWipe(product, sizeof(product));
}

/* Barrett's reciprocal of d, whose top k digits are significant:
   floor((2^(64k) - 1) / d), at most k + 1 digits. Computed once per
   exponentiation so that each remainder afterwards needs only multiplications. */
__attribute__((noinline)) static void BarrettReciprocal(NnDigit *reciprocal, const NnDigit *d,
                                                        uint32_t k)
{
    NnDigit allOnes[NN_MAX_PRODUCT_DIGITS];
    NnDigit quotient[NN_MAX_PRODUCT_DIGITS];
    NnDigit remainder[NN_MAX_DIGITS];
    uint32_t i;

    for (i = 0; i < 2 * k; i++) {
        allOnes[i] = NN_MAX_DIGIT;
    }
    NnDiv(quotient, remainder, allOnes, 2 * k, d, k);
    NnAssign(reciprocal, quotient, k + 1);
    SecureWipe(quotient, sizeof(quotient));
    SecureWipe(remainder, sizeof(remainder));
}

/* a = x mod d for x below 2^(64k), d having k significant digits, by
   Barrett's method: the quotient is estimated from x's top k + 1 digits times
   the reciprocal, never above the true quotient and at most four below it; the
   estimate times d is subtracted, and the correction step subtracts d while
   the remainder is not below it. Only the digits each step can affect are
   computed: the estimate's product skips columns below k - 1 (their sum is
   below one unit of the estimate), the remainder is taken modulo 2^(32(k+1)),
   which holds it since it is below five times d. */
__attribute__((noinline)) static void BarrettRemainder(NnDigit *a, const NnDigit *x,
                                                       const NnDigit *d, uint32_t k,
                                                       const NnDigit *reciprocal)
{
    NnDigit estimateColumns[NN_MAX_DIGITS + 4]; /* columns base to 2k + 1 */
    NnDigit multiple[NN_MAX_DIGITS + 3];        /* spare digits take dropped carries */
    NnDigit remainder[NN_MAX_DIGITS + 1];
    const NnDigit *top = &x[k - 1];             /* x's top k + 1 digits */
    uint32_t base = k >= 2 ? k - 2 : 0;
    const NnDigit *estimate = &estimateColumns[k + 1 - base]; /* columns k + 1 up */
    uint32_t i;

    /* Rows go in pairs, the lower row of a pair taking one column more than
       it needs: more of the true product, still a lower bound. */
    NnAssignZero(estimateColumns, 2 * k + 2 - base);
    for (i = 0; i + 1 <= k; i += 2) {
        uint32_t first = (k >= 2 && k - 2 > i) ? k - 2 - i : 0;
        estimateColumns[i + k + 2 - base] +=
            AddTwoDigitMult(&estimateColumns[i + first - base], top[i], top[i + 1],
                            &reciprocal[first], k + 1 - first, 0);
    }
    if (i == k) {
        estimateColumns[2 * k + 1 - base] += NnAddDigitMult(&estimateColumns[k - base],
                                                            &estimateColumns[k - base], top[k],
                                                            reciprocal, k + 1);
    }

    /* Pairs again; what the upper row adds above digit k is dropped. */
    NnAssignZero(multiple, k + 3);
    for (i = 0; i + 1 <= k; i += 2) {
        uint32_t length = (i == 0) ? k : k + 1 - i;
        multiple[i + length + 1] += AddTwoDigitMult(&multiple[i], estimate[i], estimate[i + 1], d,
                                                    length, 0);
    }
    if (i == k) {
        multiple[k + 1] += NnAddDigitMult(&multiple[k], &multiple[k], estimate[k], d, 1);
    }
    NnSub(remainder, x, multiple, k + 1);

    while (remainder[k] != 0 || NnCompare(remainder, d, k) >= 0) {
        remainder[k] -= NnSub(remainder, remainder, d, k);
    }
    NnAssign(a, remainder, k);

    SecureWipe(estimateColumns, sizeof(estimateColumns));
    SecureWipe(multiple, sizeof(multiple));
    SecureWipe(remainder, sizeof(remainder));
}

/* a = b * c mod d for b, c below d (digits wide; d has k significant digits):
   the full product, then its remainder. */
__attribute__((noinline)) static void BarrettModMult(NnDigit *a, const NnDigit *b,
                                                     const NnDigit *c, const NnDigit *d,
                                                     uint32_t digits, uint32_t k,
                                                     const NnDigit *reciprocal)
{
    NnDigit product[NN_MAX_PRODUCT_DIGITS];
    if (b == c) {
        NnSquare(product, b, digits);
    } else {
        NnMult(product, b, c, digits);
    }
    BarrettRemainder(a, product, d, k, reciprocal);
    NnAssignZero(&a[k], digits - k);
    SecureWipe(product, sizeof(product));
}

void NnModExp(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t cDigits, const NnDigit *d,
              uint32_t dDigits)
{
    NnDigit powers[3][NN_MAX_DIGITS];
    NnDigit t[NN_MAX_DIGITS];
    NnDigit reciprocal[NN_MAX_DIGITS + 1];
    uint32_t k = NnDigits(d, dDigits);
    uint32_t powersReady = 1, tIsOne = 1;
    int32_t i;
    uint32_t bits;

    if (k == 0) {
        return;
    }
    BarrettReciprocal(reciprocal, d, k);

    /* powers[j] = b^(j+1) mod d. b^2 and b^3 are made when a pair of exponent
       bits first needs them: the usual exponent 65537 needs neither. */
    NnAssignZero(&powers[0][0], 3 * NN_MAX_DIGITS);
    NnMod(powers[0], b, dDigits, d, dDigits);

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
            for (; powersReady < pair; powersReady++) {
                BarrettModMult(powers[powersReady], powers[powersReady - 1], powers[0], d, dDigits,
                               k, reciprocal);
            }
            if (tIsOne) {
                /* 1 squared twice is 1, and 1 times the entry is the entry. */
                if (pair != 0) {
                    NnAssign(t, powers[pair - 1], dDigits);
                    tIsOne = 0;
                }
                continue;
            }
            BarrettModMult(t, t, t, d, dDigits, k, reciprocal);
            BarrettModMult(t, t, t, d, dDigits, k, reciprocal);
            if (pair != 0) {
                BarrettModMult(t, t, powers[pair - 1], d, dDigits, k, reciprocal);
            }
        }
    }

    NnAssign(a, t, dDigits);
    SecureWipe(powers, sizeof(powers));
    SecureWipe(t, sizeof(t));
    SecureWipe(reciprocal, sizeof(reciprocal));
}
