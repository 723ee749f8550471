// Scrambled settings: round trips through the writing tool's scrambler, and
// values that must be refused or that hold unexpected characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setting_scrambler.h"
#include "test_scrambler.h"

namespace {

// The buffer starts zeroed, so a refused value yields an empty string instead of leftover bytes.
bool Descramble(const std::string& value, std::string* clear) {
  char output[kDescrambledCapacity] = {};
  const bool valid = DescrambleSetting(output, value.c_str());
  *clear = output;
  return valid;
}

TEST(SettingScrambler, RoundTripsPrintableTexts) {
  // The two 24-character texts are of the greatest length and sit at both ends of the printable
  // range: '~' is 126 and the blank is 32.
  const std::string texts[] = {"", "0", "7", "300", "-1", "65535", "alpha", "with blank",
                               "100% %s ~{}|\\", std::string(24, '~'), std::string(24, ' ') + ""};
  for (const auto& text : texts) {
    for (std::uint32_t seed = 0; seed < 12; ++seed) {
      const std::string value = ScrambleSetting(text, seed);
      // The scrambled value has the same length for an empty text as for one of 24 characters; the
      // real length is stored inside it.
      ASSERT_EQ(value.size(), kScrambledValueLength);
      std::string clear;
      ASSERT_TRUE(Descramble(value, &clear)) << "'" << text << "' seed " << seed;
      EXPECT_EQ(clear, text) << "seed " << seed;
    }
  }
}

TEST(SettingScrambler, EveryKeyLengthInBoundsWorks) {
  for (unsigned key = setting_scrambler::kMinKeyLength; key <= setting_scrambler::kMaxKeyLength; ++key) {
    std::string clear;
    // 5 is the length of "share". The text stays the same while the key length moves, so a failure
    // points to the key handling.
    ASSERT_TRUE(Descramble(ScrambleWithLengths("share", key, 5), &clear)) << key;
    EXPECT_EQ(clear, "share");
  }
}

struct InvalidCase {
  const char* name;
  std::string value;
};

TEST(SettingScrambler, RefusesValuesThatAreNotScrambledTexts) {
  // A valid value to start from: when it loses or gains one character below, its length is the
  // reason for the refusal.
  const std::string good = ScrambleSetting("8080");
  const InvalidCase cases[] = {
      {"empty", ""},
      {"plain number", "8080"},
      {"31 characters", good.substr(0, 31)},
      {"33 characters", good + "x"},
      {"key length 0", ScrambleWithLengths("1", 0, 1)},
      {"key length below the bound", ScrambleWithLengths("1", setting_scrambler::kMinKeyLength - 1, 1)},
      {"key length above the bound", ScrambleWithLengths("1", setting_scrambler::kMaxKeyLength + 1, 1)},
      {"text length above the bound", ScrambleWithLengths("1", 3, setting_scrambler::kMaxTextLength + 1)},
      {"text past the end", ScrambleWithLengths("1", 12, 19)},
  };
  for (const auto& c : cases) {
    char output[kDescrambledCapacity];
    // The fill makes a write visible: if the value were partly descrambled before being refused,
    // the first byte would no longer be 'K'.
    std::memset(output, 'K', sizeof output);
    EXPECT_FALSE(DescrambleSetting(output, c.value.c_str())) << c.name;
    EXPECT_EQ(output[0], 'K') << c.name << ": output untouched";
  }
  char output[kDescrambledCapacity] = {};
  // A null value is refused like an invalid one, not read.
  EXPECT_FALSE(DescrambleSetting(output, nullptr));
}

TEST(SettingScrambler, OutputIsPrintableWhateverTheValueHolds) {
  // Key length 3, text length 24, the rest bytes from the whole range.
  for (int fill = 1; fill < 256; fill += 7) {
    // The value claims 24 characters although the text given is empty, so the descrambler must
    // process the raw bytes placed below.
    std::string value = ScrambleWithLengths("", 3, 24);
    std::string work = value;
    // Undo the exchanges to place raw bytes in key and text, then redo them.
    for (const auto& pair : setting_scrambler::kExchangedPositions) std::swap(work[pair[0]], work[pair[1]]);
    // Positions 0 and 4 are left alone because they hold the two lengths. The formula gives 1 to
    // 255, for example 39 for fill 1 at position 1, and never 0, which would end the C string
    // early.
    for (int i = 1; i < 32; ++i)
      if (i != 4) work[i] = static_cast<char>((fill + i * 37) % 255 + 1);
    // Each swap is its own inverse, so repeating them in the same order restores the layout as
    // long as no position occurs in two pairs.
    for (const auto& pair : setting_scrambler::kExchangedPositions) std::swap(work[pair[0]], work[pair[1]]);
    std::string clear;
    ASSERT_TRUE(Descramble(work, &clear)) << fill;
    // The full 24 characters also show that no terminator was produced in the middle of the text.
    ASSERT_EQ(clear.size(), 24u);
    for (char c : clear) {
      // Plain char may be signed; through unsigned char a byte above 127 is reported with its real
      // value instead of a negative one.
      const int code = static_cast<unsigned char>(c);
      ASSERT_GE(code, 32) << fill;
      ASSERT_LE(code, 126) << fill;
    }
  }
}

}  // namespace
