// Writes scrambled values the way the tool that makes selvant.ini does, for
// tests: the agent only ever reads them.
#pragma once

#include <cstdint>
#include <string>

// A valid 32-character scrambled value for `clear` (printable, at most 24
// characters). `seed` varies the key and the filler.
std::string ScrambleSetting(const std::string& clear, std::uint32_t seed = 1);

// The same with a chosen key length and a chosen encoded text length, either
// of which may be out of bounds, for damaged values. Lengths up to 31.
std::string ScrambleWithLengths(const std::string& clear, unsigned keyLength,
                                unsigned encodedTextLength, std::uint32_t seed = 1);
