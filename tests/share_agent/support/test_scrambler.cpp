/*
 * Builds scrambled settings as filler, two encoded lengths, a key and the shifted text, then
 * exchanges fixed positions. ScrambleSetting picks a key length that fits and ScrambleWithLengths
 * retries until the ends survive a profile file.
 */
#include "test_scrambler.h"

#include <utility>

#include "setting_scrambler.h"

using namespace setting_scrambler;

namespace {

char EncodeLength(unsigned length) {
  // Gives an even code from 0x40 to 0x7E, which is always printable.
  return static_cast<char>(0x40 | (((length ^ kLengthMask) & 0x1F) << 1));
}

char RandomPrintable(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return static_cast<char>(33 + (state >> 16) % 94);  // no blank
}

std::string Build(const std::string& clear, unsigned keyLength, unsigned encodedTextLength,
                  std::uint32_t state) {
  std::string work(kScrambledValueLength, '\0');
  for (char& c : work) c = RandomPrintable(state);
  work[0] = EncodeLength(keyLength);
  // A key length of 31 would put this at index 32, past the end.
  if (keyLength + 1 < work.size()) work[keyLength + 1] = EncodeLength(encodedTextLength);
  // Avoids a remainder by zero for a key length of 0.
  const unsigned safeKey = keyLength == 0 ? 1 : keyLength;
  for (std::size_t i = 0; i < clear.size() && keyLength + 2 + i < work.size(); ++i) {
    const int key = static_cast<unsigned char>(work[1 + i % safeKey]);
    // Text 'A' with key 'B' gives (33 + 34) % 95 = 67, stored as 'c'.
    const int shifted = (static_cast<unsigned char>(clear[i]) - 32 + key - 32) % 95;
    work[keyLength + 2 + i] = static_cast<char>(shifted + 32);
  }
  for (const auto& pair : kExchangedPositions) std::swap(work[pair[0]], work[pair[1]]);
  return work;
}

// Profile files drop blanks around a value and a pair of enclosing quotes.
bool SurvivesProfileFile(const std::string& value) {
  auto bad = [](char c) { return c == ' ' || c == '"' || c == '\''; };
  return !bad(value.front()) && !bad(value.back());
}

}  // namespace

std::string ScrambleWithLengths(const std::string& clear, unsigned keyLength,
                                unsigned encodedTextLength, std::uint32_t seed) {
  for (std::uint32_t attempt = 0;; ++attempt) {
    std::string value = Build(clear, keyLength, encodedTextLength, seed * 7919u + attempt);
    if (SurvivesProfileFile(value)) return value;
  }
}

std::string ScrambleSetting(const std::string& clear, std::uint32_t seed) {
  // Unsigned, so a text over 30 characters would wrap; 24 leave room for a key of 6.
  const unsigned room = kScrambledValueLength - 2 - static_cast<unsigned>(clear.size());
  unsigned keyLength = kMinKeyLength + seed % (kMaxKeyLength - kMinKeyLength + 1);
  if (keyLength > room) keyLength = room;
  return ScrambleWithLengths(clear, keyLength, static_cast<unsigned>(clear.size()), seed);
}
