// Scrambled values of selvant.ini. A scrambled value is exactly
// kScrambledValueLength printable characters: after a fixed exchange of
// positions, position 0 encodes the key length L, positions 1..L hold the key,
// position L + 1 encodes the text length N and the N characters after it hold
// the text, each shifted by its key character modulo 95 within 32..126.
// Lengths are encoded in bits 1..5 of their character, XORed with a mask.
// The tool that writes selvant.ini uses the same constants.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kScrambledValueLength = 32;
constexpr std::size_t kDescrambledCapacity = 32;  // output buffer, terminator included

namespace setting_scrambler {
// Position pairs exchanged before decoding; each position appears once at most.
constexpr std::uint8_t kExchangedPositions[][2] = {
    {0, 19}, {2, 27}, {5, 14}, {7, 30}, {9, 23}, {12, 25}};
constexpr unsigned kLengthMask = 0x13;
constexpr unsigned kMinKeyLength = 3;
constexpr unsigned kMaxKeyLength = 12;
constexpr unsigned kMaxTextLength = 24;
constexpr unsigned kFirstPrintable = 32;
constexpr unsigned kPrintableCount = 95;
}  // namespace setting_scrambler

// Decodes `value` into `output` (kDescrambledCapacity bytes, cleared by the
// caller). Returns false, leaving the output untouched, for a value that is not
// a valid scrambled text.
bool DescrambleSetting(char* output, const char* value);
