/*
 * Undoes the position exchange on a copy, finds the key and text by their encoded lengths, and
 * subtracts the repeating key from the text. All checks come before the first write to the output.
 */
#include "setting_scrambler.h"

#include <cstring>
#include <utility>

using namespace setting_scrambler;

namespace {
unsigned DecodeLength(char encoded) {
  // For '.', 0x2E shifted right gives 0x17, and XOR 0x13 gives 4.
  return ((static_cast<unsigned char>(encoded) >> 1) & 0x1F) ^ kLengthMask;
}
}  // namespace

bool DescrambleSetting(char* output, const char* value) {
  if (output == nullptr || value == nullptr) return false;
  if (strnlen(value, kScrambledValueLength + 1) != kScrambledValueLength) return false;

  char work[kScrambledValueLength];
  std::memcpy(work, value, kScrambledValueLength);
  for (const auto& pair : kExchangedPositions) std::swap(work[pair[0]], work[pair[1]]);

  const unsigned keyLength = DecodeLength(work[0]);
  if (keyLength < kMinKeyLength || keyLength > kMaxKeyLength) return false;
  const unsigned textLength = DecodeLength(work[keyLength + 1]);
  // Both limits are needed: key length 12 and text length 24 are each allowed, but together take
  // 38 positions.
  if (textLength > kMaxTextLength || keyLength + 2 + textLength > kScrambledValueLength)
    return false;

  const char* key = work + 1;
  const char* text = work + keyLength + 2;
  for (unsigned i = 0; i < textLength; ++i) {
    // Unsigned bytes and a non-negative remainder: the result is always
    // printable, whatever characters the value holds.
    int difference = static_cast<unsigned char>(text[i]) -
                     static_cast<unsigned char>(key[i % keyLength]);
    // Text '!' with key 'A' gives 33 - 65 = -32, raised to 63, which is output as character 95,
    // '_'.
    int shifted = difference % static_cast<int>(kPrintableCount);
    if (shifted < 0) shifted += kPrintableCount;
    output[i] = static_cast<char>(shifted + kFirstPrintable);
  }
  output[textLength] = '\0';
  return true;
}
