// MD5 and Blowfish against the published answers.
#include <gtest/gtest.h>

#include <cstring>

#include "blowfish.h"
#include "cipher_vectors.h"
#include "md5.h"

namespace {

// Feeds the message in pieces of the given size, the last one holding the remainder. Empty input
// makes no update call at all, which tests a finish straight after the init.
std::string Md5Hex(const std::vector<std::uint8_t> &data, std::size_t chunk)
{
    Md5Context context;
    Md5Init(&context);
    for (std::size_t offset = 0; offset < data.size(); offset += chunk) {
        std::size_t length = std::min(chunk, data.size() - offset);
        Md5Update(&context, data.data() + offset, static_cast<std::uint32_t>(length));
    }
    std::uint8_t digest[MD5_DIGEST_LENGTH];
    Md5Final(digest, &context);
    // The finish leaves nothing of the message behind.
    Md5Context zero;
    // memset clears padding bytes as well, so the two records can be compared as raw memory.
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(0, std::memcmp(&zero, &context, sizeof(context)));
    return ToHex(digest, sizeof(digest));
}

TEST(Md5, Rfc1321SuiteInOneUpdateAndInPieces)
{
    for (const Md5Vector &vector : kMd5Table) {
        std::vector<std::uint8_t> input = Hex(vector.input);
        // MD5 works on 64-byte blocks. 100000 passes the input whole, 1 and 7 fill the buffer bit
        // by bit, 63 makes the second piece straddle a block boundary, and 64 hits the boundary
        // exactly.
        for (std::size_t chunk : {std::size_t{100000}, std::size_t{1}, std::size_t{7},
                                  std::size_t{63}, std::size_t{64}}) {
            EXPECT_EQ(vector.digest, Md5Hex(input, chunk)) << vector.input << " chunk " << chunk;
        }
    }
}

// The context starts zeroed and only the tables are filled, so two contexts with the same key
// match in every field.
CipherContext KeyedContext(const std::vector<std::uint8_t> &key)
{
    CipherContext context{};
    BlowfishSetKey(&context, key.data(), static_cast<std::uint32_t>(key.size()));
    return context;
}

// Blowfish's published vectors read each 8-byte block as two big-endian words, so 01 23 45 67
// becomes 0x01234567 on any host.
std::uint32_t BigEndian(const std::uint8_t *bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The block functions change both halves in place, so they are split back into bytes, highest
// first, to compare with the vector's text.
std::string EncryptBlockHex(const CipherContext &context, const std::vector<std::uint8_t> &plain)
{
    std::uint32_t left = BigEndian(plain.data()), right = BigEndian(plain.data() + 4);
    BlowfishEncryptBlock(&context, &left, &right);
    std::uint8_t out[8] = {std::uint8_t(left >> 24),  std::uint8_t(left >> 16),
                           std::uint8_t(left >> 8),   std::uint8_t(left),
                           std::uint8_t(right >> 24), std::uint8_t(right >> 16),
                           std::uint8_t(right >> 8),  std::uint8_t(right)};
    return ToHex(out, 8);
}

TEST(Blowfish, PublishedEcbSetAndVariableKeyLengths)
{
    for (const BlowfishVector &vector : kBlowfishEcbTable) {
        CipherContext context = KeyedContext(Hex(vector.key));
        EXPECT_EQ(vector.cipher, EncryptBlockHex(context, Hex(vector.plain))) << vector.key;

        // Decryption starts from the published ciphertext rather than from the result above, so a
        // fault in encryption can't hide one in decryption.
        std::vector<std::uint8_t> cipher = Hex(vector.cipher);
        std::uint32_t left = BigEndian(cipher.data()), right = BigEndian(cipher.data() + 4);
        BlowfishDecryptBlock(&context, &left, &right);
        std::vector<std::uint8_t> plain = Hex(vector.plain);
        EXPECT_EQ(BigEndian(plain.data()), left) << vector.key;
        EXPECT_EQ(BigEndian(plain.data() + 4), right) << vector.key;
    }
}

// Blowfish mixes the key into 18 P-array words of 4 bytes, 72 in all, so the last 28 bytes of this
// 100-byte key must change nothing.
TEST(Blowfish, OnlyTheFirst72KeyBytesTakeEffect)
{
    std::vector<std::uint8_t> longKey = Hex(kBlowfishLongKey);
    ASSERT_EQ(100u, longKey.size());
    const BlowfishVector &last = kBlowfishEcbTable.data[kBlowfishEcbTable.count - 1];
    // The comparison only means something if the last vector's key is exactly the first 72 bytes
    // of the long one.
    ASSERT_EQ(ToHex(longKey.data(), 72), last.key);

    CipherContext longContext = KeyedContext(longKey);
    CipherContext shortContext = KeyedContext(Hex(last.key));
    EXPECT_EQ(last.cipher, EncryptBlockHex(longContext, Hex(last.plain)));
    EXPECT_EQ(0, std::memcmp(&longContext, &shortContext, sizeof(CipherContext)));
}

}  // namespace
