/*
 * XORs each byte with the key; a second call restores the input.
 */
#include "settings_fixture.h"

#include "settings_codec.h"

std::string ScrambleBytes(const std::string& bytes) {
  std::string out = bytes;
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ kSettingsScrambleKey);
  return out;
}
