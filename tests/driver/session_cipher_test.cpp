// The message cipher (Blowfish-CBC with the fixed IV) and the handshakes that
// install its session key.
#include <gtest/gtest.h>

#include <cstring>

#include "blowfish.h"
#include "cipher_test_platform.h"
#include "cipher_vectors.h"
#include "rsa_public.h"
#include "server_public_key.h"
#include "session_cipher.h"

namespace {

// Starts each test with a context that is enabled but has no key, and with the test modulus as
// server key, so that TestPrivateKey can open what a handshake encrypts. TearDown reads the
// allocation count before the reset, so the reset cannot hide a leak.
class SessionCipherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cipher_test::ResetPlatform();
        std::vector<std::uint8_t> modulus = Hex(kTestModulus);
        ASSERT_EQ(0, SetServerPublicKeyModulus(modulus.data(), 128));
        context_.enabled = 1;
    }
    void TearDown() override
    {
        EXPECT_EQ(0, cipher_test::LiveAllocations());
        cipher_test::ResetPlatform();
    }
    // Installs a key without a handshake. BlowfishSetKey fills the tables, and the keyed flag is
    // set by hand because EncryptMessage and DecryptMessage go by that flag.
    void Key(const std::vector<std::uint8_t> &key)
    {
        BlowfishSetKey(&context_, key.data(), static_cast<std::uint32_t>(key.size()));
        context_.keyed = 1;
    }
    // Builds a message with a 4-byte header, type then total length, both 16-bit with the low byte
    // first: type 1025 (0x0401) is stored as 01 04. The total is written as given and may differ
    // from size, which lets tests claim lengths the buffer does not have. size must be at least 4.
    static std::vector<std::uint8_t> Message(std::uint16_t type, std::uint16_t total,
                                             std::size_t size)
    {
        std::vector<std::uint8_t> message(size);
        for (std::size_t i = 4; i < size; ++i) {
            message[i] = static_cast<std::uint8_t>(i * 31 + 5);
        }
        message[0] = static_cast<std::uint8_t>(type);
        message[1] = static_cast<std::uint8_t>(type >> 8);
        message[2] = static_cast<std::uint8_t>(total);
        message[3] = static_cast<std::uint8_t>(total >> 8);
        return message;
    }
    CipherContext context_{};
};

TEST_F(SessionCipherTest, PaddedLength)
{
    struct Case { std::uint16_t type; std::uint16_t total; std::uint32_t padded; };
    // For ordinary types the header stays outside the blocks and the rest is rounded up to 8:
    // total 13 gives 4 + 16 = 20, and 65535 gives 4 + 65536 = 65540, which no longer fits in 16
    // bits. Totals below 4 and the handshake types 16, 18, 25, 1025 and 1538 keep their total
    // unchanged.
    const Case cases[] = {{1, 0, 0},     {1, 3, 3},       {1, 4, 4},       {1, 5, 12},
                          {1, 12, 12},   {1, 13, 20},     {1, 20, 20},     {7, 65535, 65540},
                          {16, 5, 5},    {18, 13, 13},    {25, 3, 3},      {1025, 7, 7},
                          {1538, 9, 9}};
    for (const Case &c : cases) {
        // The buffer holds the header alone, whatever total it claims, so the length must be
        // worked out from those 4 bytes.
        std::vector<std::uint8_t> message = Message(c.type, c.total, 4);
        EXPECT_EQ(c.padded, PaddedMessageLength(message.data())) << c.type << "/" << c.total;
    }
}

TEST_F(SessionCipherTest, EncryptsLikeOpenSslCbcAndDecryptsBack)
{
    for (const MessageVector &vector : kMessageTable) {
        Key(Hex(vector.key));
        std::vector<std::uint8_t> message = Hex(vector.message);
        std::vector<std::uint8_t> expected = Hex(vector.encrypted);
        // The 8 spare bytes hold a marker, so a write beyond the padded length shows up in the
        // first of them.
        std::vector<std::uint8_t> output(expected.size() + 8, 0xee);
        ASSERT_EQ(CIPHER_OK, EncryptMessage(&context_, message.data(), output.data()));
        EXPECT_EQ(ToHex(expected), ToHex(output.data(), expected.size())) << vector.message;
        EXPECT_EQ(0xee, output[expected.size()]) << "wrote past the padded length";
        EXPECT_EQ(ToHex(Hex(vector.message)), ToHex(message)) << "changed its input";

        std::vector<std::uint8_t> decrypted = expected;
        ASSERT_EQ(CIPHER_OK, DecryptMessage(&context_, decrypted.data()));
        std::vector<std::uint8_t> plain = message;
        // Decryption works in place and does not strip the padding: the result is the message
        // followed by zeros up to the padded length.
        plain.resize(expected.size(), 0);
        EXPECT_EQ(ToHex(plain), ToHex(decrypted));
    }
}

TEST_F(SessionCipherTest, LengthsBelowTheHeaderAreRefused)
{
    // With a key in place, the refusals below can come only from the length. A total under 4 would
    // leave a negative body length.
    Key({1, 2, 3, 4});
    for (std::uint16_t total : {0, 1, 3}) {
        std::vector<std::uint8_t> message = Message(3, total, 16);
        std::vector<std::uint8_t> output(16, 0xee);
        EXPECT_EQ(CIPHER_BAD_LENGTH, EncryptMessage(&context_, message.data(), output.data()));
        EXPECT_EQ(std::vector<std::uint8_t>(16, 0xee), output);
        std::vector<std::uint8_t> copy = message;
        EXPECT_EQ(CIPHER_BAD_LENGTH, DecryptMessage(&context_, message.data()));
        EXPECT_EQ(copy, message);
    }
    // A handshake type decrypts with its total length as the padded length.
    std::vector<std::uint8_t> handshake = Message(18, 13, 16);
    // Without the header, 13 leaves 9 bytes, which is not a whole number of 8-byte blocks. The
    // next case leaves 12 - 4 = 8, exactly one block, and passes.
    EXPECT_EQ(CIPHER_BAD_LENGTH, DecryptMessage(&context_, handshake.data()));
    handshake = Message(18, 12, 16);
    EXPECT_EQ(CIPHER_OK, DecryptMessage(&context_, handshake.data()));
}

TEST_F(SessionCipherTest, NotEnabledOrNotKeyed)
{
    std::vector<std::uint8_t> output(1024, 0xee);
    std::vector<std::uint8_t> normal = Message(3, 20, 20);
    // SetUp has enabled the context, so the missing key is what is reported here; once enabled is
    // 0, that result takes precedence.
    EXPECT_EQ(CIPHER_NO_KEY, EncryptMessage(&context_, normal.data(), output.data()));
    EXPECT_EQ(CIPHER_NO_KEY, DecryptMessage(&context_, normal.data()));

    Key({1, 2, 3});
    context_.enabled = 0;
    for (std::uint16_t type : {3, 16, 18, 25, 1025, 1538}) {
        // 953 bytes are enough for the largest handshake layout, type 25, whose RSA block starts
        // at 825 and is 128 long.
        std::vector<std::uint8_t> message = Message(type, 20, 953);
        std::vector<std::uint8_t> copy = message;
        EXPECT_EQ(CIPHER_NOT_ENABLED_OR_FAILED,
                  EncryptMessage(&context_, message.data(), output.data()));
        EXPECT_EQ(CIPHER_NOT_ENABLED_OR_FAILED, DecryptMessage(&context_, message.data()));
        EXPECT_EQ(copy, message);
        // A handshake on a disabled context must stop before it drops the session key, so the key
        // from above has to survive all the types.
        EXPECT_EQ(1u, context_.keyed);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(1024, 0xee), output);
}

TEST_F(SessionCipherTest, EveryHandshakeTypeInstallsItsKey)
{
    for (const HandshakeVector &vector : kHandshakeTable) {
        cipher_test::ResetPlatform();
        Key({9, 9, 9});  // an earlier session key is replaced
        std::vector<std::uint8_t> message = Hex(vector.message);
        std::vector<std::uint8_t> expected = Hex(vector.output);
        std::vector<std::uint8_t> output(expected.size() + 4, 0xee);
        ASSERT_EQ(CIPHER_OK, EncryptMessage(&context_, message.data(), output.data()))
            << vector.type;
        EXPECT_EQ(1u, context_.keyed);
        EXPECT_EQ(ToHex(expected), ToHex(output.data(), expected.size())) << vector.type;
        EXPECT_EQ(0xee, output[expected.size()]);

        // The server recovers the clear material with its private key.
        std::size_t offset = vector.type == 16 ? 102 : vector.type == 25 ? 825 : 12;
        // The vector is decoded again because the handshake has overwritten its clear material in
        // message.
        std::vector<std::uint8_t> original = Hex(vector.message);
        std::size_t materialOffset = vector.type == 25 ? 57 : 4;
        std::size_t materialLength = vector.type == 16 ? 98 : vector.type == 25 ? 100 : 8;
        RsaPublicKey privateKey = TestPrivateKey();
        std::uint8_t block[128];
        std::uint32_t length = 0;
        // The RSA block is read from message, not output: unlike ordinary encryption, a handshake
        // also changes its input buffer. The block follows the clear fields, for example at 4 + 98
        // = 102 for type 16 and at 4 + 8 = 12 for the word types.
        ASSERT_EQ(0, RsaPublicBlock(block, &length, message.data() + offset, 128, &privateKey));
        // The padding stands in front, so the material is the tail of the 128-byte block. For type
        // 16 that is the last 98 bytes.
        EXPECT_EQ(ToHex(original.data() + materialOffset, materialLength),
                  ToHex(block + 128 - materialLength, materialLength));

        // The installed key is the one the server derives.
        CipherContext reference{};
        std::vector<std::uint8_t> key = Hex(vector.key);
        BlowfishSetKey(&reference, key.data(), static_cast<std::uint32_t>(key.size()));
        reference.enabled = 1;
        reference.keyed = 1;
        // The same message encrypted under both contexts gives the same bytes if the keys agree.
        // Its 29 bytes pad to 4 + 32 = 36, the size of both buffers.
        std::vector<std::uint8_t> known = Message(77, 29, 29);
        std::vector<std::uint8_t> mine(36), theirs(36);
        ASSERT_EQ(CIPHER_OK, EncryptMessage(&context_, known.data(), mine.data()));
        ASSERT_EQ(CIPHER_OK, EncryptMessage(&reference, known.data(), theirs.data()));
        EXPECT_EQ(ToHex(theirs), ToHex(mine)) << vector.type;
    }
}

TEST_F(SessionCipherTest, WordHandshakeKeyIsTheHexOfBothWordsHighByteFirst)
{
    std::vector<std::uint8_t> message = Message(18, 140, 140);
    // The bytes form two 32-bit words with the low byte first: 01 23 45 67 is 0x67452301, written
    // as the text 67452301. The key is the 16 characters of both texts, not the 8 raw bytes.
    const std::uint8_t words[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    std::memcpy(message.data() + 4, words, 8);
    std::vector<std::uint8_t> output(140);
    ASSERT_EQ(CIPHER_OK, EncryptMessage(&context_, message.data(), output.data()));
    EXPECT_EQ("0000000000000000", ToHex(output.data() + 4, 8));

    CipherContext reference{};
    const char key[] = "67452301efcdab89";
    BlowfishSetKey(&reference, reinterpret_cast<const std::uint8_t *>(key), 16);
    // The comparison covers just the key tables, because the enabled and keyed flags are set in
    // context_ but not in reference.
    EXPECT_EQ(0, std::memcmp(&reference, &context_, CIPHER_CONTEXT_TABLE_BYTES));
}

TEST_F(SessionCipherTest, TextHandshakeWipesOnlyTheTexts)
{
    std::vector<std::uint8_t> message = Message(16, 230, 230);
    // The two text fields start at bytes 4 and 37 and end before the RSA block at 102. Bytes after
    // each terminator keep the fill pattern, so a wipe that went too far would be seen.
    std::memcpy(message.data() + 4, "ab\0", 3);
    std::memcpy(message.data() + 37, "cd\0", 3);
    std::vector<std::uint8_t> original = message;
    std::vector<std::uint8_t> output(230);
    ASSERT_EQ(CIPHER_OK, EncryptMessage(&context_, message.data(), output.data()));
    EXPECT_EQ("0000", ToHex(output.data() + 4, 2));
    EXPECT_EQ("0000", ToHex(output.data() + 37, 2));
    // Terminators and the rest of both fields stay as they were.
    EXPECT_EQ(ToHex(original.data() + 6, 31), ToHex(output.data() + 6, 31));
    EXPECT_EQ(ToHex(original.data() + 39, 63), ToHex(output.data() + 39, 63));

    CipherContext reference{};
    // The key is both texts joined without their terminators: ab and cd give the 4 bytes abcd.
    BlowfishSetKey(&reference, reinterpret_cast<const std::uint8_t *>("abcd"), 4);
    EXPECT_EQ(0, std::memcmp(&reference, &context_, CIPHER_CONTEXT_TABLE_BYTES));
}

TEST_F(SessionCipherTest, EmptyTextHandshakeIsRefusedAndLeavesNoKey)
{
    Key({5, 6, 7});
    std::vector<std::uint8_t> message = Message(16, 230, 230);
    // Zeroing the first byte makes a text empty, although pattern bytes still follow in its field.
    // Two empty texts would give a key of length 0.
    message[4] = 0;
    message[37] = 0;
    std::vector<std::uint8_t> copy = message;
    std::vector<std::uint8_t> output(230, 0xee);
    EXPECT_EQ(CIPHER_NOT_ENABLED_OR_FAILED,
              EncryptMessage(&context_, message.data(), output.data()));
    // The refusal still drops the earlier key, both the flag and the tables, so later messages
    // cannot go out under it.
    EXPECT_EQ(0u, context_.keyed);
    EXPECT_EQ(copy, message);
    EXPECT_EQ(std::vector<std::uint8_t>(230, 0xee), output);
    CipherContext zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &context_, CIPHER_CONTEXT_TABLE_BYTES));
}

TEST_F(SessionCipherTest, FailedPublicKeyStepLeavesTheContextWithoutKey)
{
    struct Failure { const char *what; int allocation; std::int64_t randomBytes; };
    // Each row breaks one thing: allocation 0 and randomBytes -1 mean that this part does not
    // fail. The random source in the first row gives out after 10 bytes.
    const Failure failures[] = {{"random source", 0, 10}, {"generator allocation", 1, -1}};
    for (const Failure &failure : failures) {
        for (std::uint16_t type : {16, 18, 25, 1025, 1538}) {
            cipher_test::ResetPlatform();
            cipher_test::FailAllocation(failure.allocation);
            cipher_test::FailRandomAfter(failure.randomBytes);
            Key({1, 2, 3, 4, 5});
            // The total says 140, but the buffer has 953 bytes because type 25 reaches that far.
            // The short texts written next keep type 16 from being refused as empty before it gets
            // to the public key step.
            std::vector<std::uint8_t> message = Message(type, 140, 953);
            std::memcpy(message.data() + 4, "pw\0", 3);
            std::memcpy(message.data() + 37, "x\0", 2);
            std::vector<std::uint8_t> original = message;
            std::vector<std::uint8_t> output(953, 0xee);
            EXPECT_EQ(CIPHER_NOT_ENABLED_OR_FAILED,
                      EncryptMessage(&context_, message.data(), output.data()))
                << failure.what << " " << type;
            EXPECT_EQ(0u, context_.keyed);
            EXPECT_EQ(std::vector<std::uint8_t>(953, 0xee), output) << failure.what;
            if (type == 25) {
                // Its material is wiped as soon as it is copied.
                EXPECT_EQ(std::string(200, '0'), ToHex(message.data() + 57, 100));
                // The expected copy takes over this wipe, so that the comparison below still
                // proves the rest of the message unchanged.
                std::memset(original.data() + 57, 0, 100);
            }
            EXPECT_EQ(ToHex(original), ToHex(message)) << failure.what << " " << type;

            // An ordinary message must now be refused, not encrypted under the key that was set
            // before the failed handshake.
            std::vector<std::uint8_t> normal = Message(3, 20, 20);
            EXPECT_EQ(CIPHER_NO_KEY, EncryptMessage(&context_, normal.data(), output.data()));
            EXPECT_EQ(0, cipher_test::LiveAllocations());
        }
    }
}

TEST_F(SessionCipherTest, HandshakeWipesTheCallersScratchWhateverTheOutcome)
{
    struct Case { const char *what; std::uint16_t type; const char *text1; std::int64_t randomBytes; };
    const Case cases[] = {{"installed", 16, "pw", -1},  {"installed", 25, "", -1},
                          {"installed", 18, "", -1},    {"empty texts", 16, "", -1},
                          {"random source", 1538, "", 5}};
    for (const Case &c : cases) {
        cipher_test::ResetPlatform();
        cipher_test::FailRandomAfter(c.randomBytes);
        std::vector<std::uint8_t> message = Message(c.type, 140, 953);
        // Clears bytes 4 to 101, which covers both text fields. The copy below needs no terminator
        // of its own, because a zero already follows it.
        std::memset(message.data() + 4, 0, 98);
        std::memcpy(message.data() + 4, c.text1, std::strlen(c.text1));
        std::vector<std::uint8_t> output(953);
        HandshakeScratch scratch;
        // The scratch is filled with nonzero bytes first, since a wipe could not be told from
        // memory that was zero to begin with.
        std::memset(&scratch, 0xcc, sizeof(scratch));
        MessageHeader header = ReadMessageHeader(message.data());
        std::int32_t result =
            EncryptMessageWithHeader(&context_, header, message.data(), output.data(), &scratch);
        EXPECT_EQ(std::string(c.what) == "installed" ? CIPHER_OK : CIPHER_NOT_ENABLED_OR_FAILED,
                  result)
            << c.what << " " << c.type;
        HandshakeScratch zero{};
        EXPECT_EQ(0, std::memcmp(&zero, &scratch, sizeof(scratch))) << c.what << " " << c.type;
    }
}

}  // namespace
