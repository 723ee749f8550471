// The big-number arithmetic, the raw RSA operation and PKCS #1 v1.5 padding.
#include <gtest/gtest.h>

#include <cstring>

#include "big_number.h"
#include "cipher_test_platform.h"
#include "cipher_vectors.h"
#include "rsa_public.h"
#include "server_public_key.h"

namespace {

// Copies as many bytes as each key field holds without checking the vectors' sizes, so both must
// be at least that long. Numbers are big-endian and right-aligned, with leading zeros in front.
RsaPublicKey KeyOf(std::uint32_t bits, const std::vector<std::uint8_t> &modulus,
                   const std::vector<std::uint8_t> &exponent)
{
    RsaPublicKey key{};
    key.bits = bits;
    std::memcpy(key.modulus, modulus.data(), sizeof(key.modulus));
    std::memcpy(key.exponent, exponent.data(), sizeof(key.exponent));
    return key;
}

RsaPublicKey TestPublicKey()
{
    std::vector<std::uint8_t> exponent(128, 0);
    // Bytes 125 and 127 of a 128-byte big-endian number weigh 2^16 and 1, so this exponent is
    // 0x010001, or 65537.
    exponent[125] = 1;
    exponent[127] = 1;
    return KeyOf(1024, Hex(kTestModulus), exponent);
}

// The test server's private operation, built from the same modular
// exponentiation (it is checked against Python's pow by the vectors).
std::vector<std::uint8_t> PrivateDecrypt(const std::uint8_t *ciphertext)
{
    RsaPublicKey privateKey = TestPrivateKey();
    std::vector<std::uint8_t> block(128);
    std::uint32_t length = 0;
    // The private exponent sits in the exponent field, so the public routine computes the inverse
    // power. The block keeps its leading zero and its padding for callers to check.
    EXPECT_EQ(0, RsaPublicBlock(block.data(), &length, ciphertext, 128, &privateKey));
    EXPECT_EQ(128u, length);
    return block;
}

TEST(BigNumber, DivisionMatchesPythonIncludingCorrectionCases)
{
    for (const DivisionVector &vector : kDivisionTable) {
        std::vector<std::uint8_t> dividendBytes = Hex(vector.dividend);
        std::vector<std::uint8_t> divisorBytes = Hex(vector.divisor);
        NnDigit dividend[NN_MAX_PRODUCT_DIGITS], divisor[NN_MAX_DIGITS];
        NnDigit quotient[NN_MAX_PRODUCT_DIGITS], remainder[NN_MAX_DIGITS];
        NnDecode(dividend, NN_MAX_PRODUCT_DIGITS, dividendBytes.data(),
                 static_cast<std::uint32_t>(dividendBytes.size()));
        NnDecode(divisor, NN_MAX_DIGITS, divisorBytes.data(),
                 static_cast<std::uint32_t>(divisorBytes.size()));
        NnDiv(quotient, remainder, dividend, NN_MAX_PRODUCT_DIGITS, divisor,
              NnDigits(divisor, NN_MAX_DIGITS));
        std::uint32_t divisorDigits = NnDigits(divisor, NN_MAX_DIGITS);
        std::uint8_t quotientBytes[264], remainderBytes[132];
        // Both buffers are compared whole, so the expected strings carry leading zeros up to 528
        // and 264 hex digits. The remainder is encoded at the divisor's width, the one NnDiv was
        // given.
        NnEncode(quotientBytes, sizeof(quotientBytes), quotient, NN_MAX_PRODUCT_DIGITS);
        NnEncode(remainderBytes, sizeof(remainderBytes), remainder, divisorDigits);
        EXPECT_EQ(vector.quotient, ToHex(quotientBytes, sizeof(quotientBytes))) << vector.divisor;
        EXPECT_EQ(vector.remainder, ToHex(remainderBytes, sizeof(remainderBytes)))
            << vector.divisor;
    }
}

TEST(BigNumber, ShiftsOf32BitsOrMoreDoNothing)
{
    NnDigit a[2] = {0x11111111, 0x22222222};
    const NnDigit b[2] = {0x80000001, 0xc0000000};
    EXPECT_EQ(0u, NnLShift(a, b, 32, 2));
    EXPECT_EQ(0u, NnRShift(a, b, 40, 2));
    EXPECT_EQ(0x11111111u, a[0]);
    // Digits are stored lowest first. 0x80000001 shifted left by 1 leaves 0x00000002 and carries 1
    // into the next digit, where 0xc0000000 becomes 0x80000000 plus that 1; its own top bit is the
    // returned carry.
    EXPECT_EQ(1u, NnLShift(a, b, 1, 2));
    EXPECT_EQ(0x00000002u, a[0]);
    EXPECT_EQ(0x80000001u, a[1]);
}

TEST(RsaPublicBlock, MatchesPythonPowAcrossModuliAndExponents)
{
    for (const RsaBlockVector &vector : kRsaBlockTable) {
        RsaPublicKey key = KeyOf(vector.bits, Hex(vector.modulus), Hex(vector.exponent));
        std::vector<std::uint8_t> input = Hex(vector.input);
        std::vector<std::uint8_t> output(128, 0xcc);
        std::uint32_t length = 0;
        ASSERT_EQ(0, RsaPublicBlock(output.data(), &length, input.data(),
                                    static_cast<std::uint32_t>(input.size()), &key));
        // The length is the modulus size rounded up to whole bytes: 1017 to 1024 bits give 128. It
        // is asserted because the next line reads that many bytes.
        ASSERT_EQ((vector.bits + 7) / 8, length);
        EXPECT_EQ(vector.output, ToHex(output.data(), length)) << vector.modulus;
    }
}

TEST(RsaPublicBlock, RefusesInputsNotBelowTheModulus)
{
    RsaPublicKey key = TestPublicKey();
    std::vector<std::uint8_t> modulus = Hex(kTestModulus);
    std::vector<std::uint8_t> above = modulus;
    above[127] += 1;
    std::vector<std::uint8_t> allOnes(128, 0xff);
    for (const auto &input : {modulus, above, allOnes}) {
        std::uint8_t output[128] = {};
        // The modulus itself is the boundary case, since an input must be strictly smaller. The
        // marker 77 and the zeroed output show that a refusal writes neither.
        std::uint32_t length = 77;
        EXPECT_EQ(int32_t(RE_DATA), RsaPublicBlock(output, &length, input.data(), 128, &key));
        EXPECT_EQ(77u, length);
        EXPECT_EQ(std::string(256, '0'), ToHex(output, 128));
    }
}

// The platform is reset before RandomInit, so that a random failure arranged by another test
// cannot reach the generator these tests share the setup of.
class RsaPublicEncryptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cipher_test::ResetPlatform();
        ASSERT_EQ(0, RandomInit(&generator_));
    }
    RandomGenerator generator_;
    RsaPublicKey key_ = TestPublicKey();
};

TEST_F(RsaPublicEncryptTest, PadsWithNonzeroRandomBytesAndRoundTrips)
{
    // The lengths run from empty to the maximum. With 0 bytes the padding is 128 - 0 - 3 = 125
    // long; with 117 it is 8, the least that PKCS #1 v1.5 allows.
    for (std::uint32_t inputLength : {0u, 1u, 8u, 98u, 100u, 117u}) {
        std::vector<std::uint8_t> input(inputLength);
        for (std::uint32_t i = 0; i < inputLength; ++i) {
            input[i] = static_cast<std::uint8_t>(i * 7);
        }
        std::uint8_t ciphertext[128];
        std::uint32_t length = 0;
        ASSERT_EQ(0, RsaPublicEncrypt(ciphertext, &length, input.data(), inputLength, &key_,
                                      &generator_));
        ASSERT_EQ(128u, length);

        std::vector<std::uint8_t> block = PrivateDecrypt(ciphertext);
        EXPECT_EQ(0x00, block[0]);
        EXPECT_EQ(0x02, block[1]);
        std::uint32_t paddingLength = 128 - inputLength - 3;
        // The padding may hold no zero, because the first zero after the 0x02 marks where the
        // input starts. The input itself may begin with one, as input[0] does here.
        for (std::uint32_t i = 2; i < 2 + paddingLength; ++i) {
            EXPECT_NE(0x00, block[i]) << "padding byte " << i << " input " << inputLength;
        }
        EXPECT_EQ(0x00, block[2 + paddingLength]);
        EXPECT_EQ(ToHex(input), ToHex(block.data() + 3 + paddingLength, inputLength));
    }
}

TEST_F(RsaPublicEncryptTest, InputLengthLimitIsModulusLengthMinus11)
{
    // 118 is one byte over the limit of 128 - 11 = 117. The 11 bytes are 0x00, 0x02, at least 8 of
    // padding and the closing 0x00.
    std::uint8_t input[118] = {1};
    std::uint8_t output[128] = {};
    std::uint32_t length = 0;
    RandomGenerator before = generator_;
    EXPECT_EQ(int32_t(RE_LEN), RsaPublicEncrypt(output, &length, input, 118, &key_, &generator_));
    EXPECT_EQ(0u, length);
    EXPECT_EQ(std::string(256, '0'), ToHex(output, 128));
    // Nothing was drawn for the refused input.
    EXPECT_EQ(0, std::memcmp(&before, &generator_, sizeof(before)));

    EXPECT_EQ(0, RsaPublicEncrypt(output, &length, input, 117, &key_, &generator_));
    EXPECT_EQ(128u, length);
}

TEST_F(RsaPublicEncryptTest, UnseededGeneratorWritesNothing)
{
    // One seed byte still wanted is enough for a refusal, and it must come before the output is
    // touched.
    generator_.bytesNeeded = 1;
    std::uint8_t input[8] = {1, 2, 3};
    std::uint8_t output[128] = {};
    std::uint32_t length = 0;
    EXPECT_EQ(int32_t(RE_NEED_RANDOM),
              RsaPublicEncrypt(output, &length, input, 8, &key_, &generator_));
    EXPECT_EQ(std::string(256, '0'), ToHex(output, 128));
}

TEST(ServerPublicKey, SettingAcceptsOnlyOdd1024BitModuli)
{
    std::vector<std::uint8_t> test = Hex(kTestModulus);
    std::vector<std::uint8_t> even = test;
    // This clears the lowest bit, and the next change clears the highest, leaving at most 1023
    // bits. Both arrays still have 128 bytes, so they are refused for their value and not their
    // size.
    even[127] &= 0xfe;
    std::vector<std::uint8_t> short1023 = test;
    short1023[0] &= 0x7f;
    EXPECT_EQ(-1, SetServerPublicKeyModulus(even.data(), 128));
    EXPECT_EQ(-1, SetServerPublicKeyModulus(short1023.data(), 128));
    EXPECT_EQ(-1, SetServerPublicKeyModulus(test.data(), 127));

    // The built-in default passes the same check.
    ASSERT_EQ(0, SetServerPublicKeyModulus(kBuiltInServerModulus, 128));
    // The record starts uninitialised, so the fields compared below must all come from
    // InitServerPublicKey. 250 zeros and 010001 make the 256 hex digits of a 128-byte exponent.
    RsaPublicKey record;
    InitServerPublicKey(&record);
    EXPECT_EQ(1024u, record.bits);
    EXPECT_EQ(ToHex(kBuiltInServerModulus, 128), ToHex(record.modulus, 128));
    EXPECT_EQ(std::string(250, '0') + "010001", ToHex(record.exponent, 128));

    // The setting is shared by the whole process and outlasts this test, so a test that depends on
    // the server key has to set it first.
    EXPECT_EQ(0, SetServerPublicKeyModulus(test.data(), 128));
    EXPECT_EQ(ToHex(test), ToHex(ServerPublicKey()->modulus, 128));
    InitServerPublicKey(&record);
    EXPECT_EQ(ToHex(test), ToHex(record.modulus, 128));
}

}  // namespace
