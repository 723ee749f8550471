#ifndef TERVIX_CIPHER_BIG_NUMBER_H
#define TERVIX_CIPHER_BIG_NUMBER_H

/* Fixed-size natural numbers for the RSA public operation: arrays of 32-bit
   digits, least significant first. Everything lives on the caller's stack;
   nothing allocates. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t NnDigit;

#define NN_DIGIT_BITS 32
#define NN_MAX_DIGIT 0xffffffffu
/* 1024 bits and one digit of headroom; products take twice as many. */
#define NN_MAX_DIGITS 33
#define NN_MAX_PRODUCT_DIGITS (2 * NN_MAX_DIGITS)

/* Big-endian bytes into a number of `digits` digits; missing high digits are 0. */
void NnDecode(NnDigit *a, uint32_t digits, const uint8_t *bytes, uint32_t length);
/* A number into `length` big-endian bytes, zero-filled at the front. */
void NnEncode(uint8_t *bytes, uint32_t length, const NnDigit *a, uint32_t digits);

void NnAssign(NnDigit *a, const NnDigit *b, uint32_t digits);
void NnAssignZero(NnDigit *a, uint32_t digits);
/* -1, 0 or 1 for a < b, a = b, a > b. */
int32_t NnCompare(const NnDigit *a, const NnDigit *b, uint32_t digits);
/* The digit count without leading zero digits. */
uint32_t NnDigits(const NnDigit *a, uint32_t digits);

/* a = b - c; returns the borrow. */
NnDigit NnSub(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t digits);
/* a = b shifted by 0 to 31 bits; returns the bits shifted out. A count of 32
   or more leaves a untouched and returns 0. */
NnDigit NnLShift(NnDigit *a, const NnDigit *b, uint32_t bits, uint32_t digits);
NnDigit NnRShift(NnDigit *a, const NnDigit *b, uint32_t bits, uint32_t digits);
/* a = b + c * d for one digit c; returns the carry digit. */
NnDigit NnAddDigitMult(NnDigit *a, const NnDigit *b, NnDigit c, const NnDigit *d, uint32_t digits);
/* a = b - c * d for one digit c; returns the borrow digit. */
NnDigit NnSubDigitMult(NnDigit *a, const NnDigit *b, NnDigit c, const NnDigit *d, uint32_t digits);

/* a = b * c; a has 2 * digits digits (at most NN_MAX_PRODUCT_DIGITS). */
void NnMult(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t digits);
/* quotient (cDigits digits) and remainder (dDigits digits) of c / d.
   cDigits <= NN_MAX_PRODUCT_DIGITS, dDigits <= NN_MAX_DIGITS, d nonzero. */
void NnDiv(NnDigit *quotient, NnDigit *remainder, const NnDigit *c, uint32_t cDigits,
           const NnDigit *d, uint32_t dDigits);
/* a = b mod c. */
void NnMod(NnDigit *a, const NnDigit *b, uint32_t bDigits, const NnDigit *c, uint32_t cDigits);
/* a = b * c mod d. */
void NnModMult(NnDigit *a, const NnDigit *b, const NnDigit *c, const NnDigit *d, uint32_t digits);
/* a = b ^ c mod d, two exponent bits per step. */
void NnModExp(NnDigit *a, const NnDigit *b, const NnDigit *c, uint32_t cDigits, const NnDigit *d,
              uint32_t dDigits);

/* Two-digit number divided by one digit, from 16-bit halves so no 64-bit
   division helper is needed; the caller guarantees that the quotient fits. */
NnDigit NnDigitDiv(const NnDigit b[2], NnDigit c);

#ifdef __cplusplus
}
#endif

#endif
