/*
 * Makes the included test vectors available to other sources as tables of pointer and length, and
 * converts between hex text and bytes for them. The test key is built from hex constants by the
 * same converter.
 */
#include "cipher_vectors.h"

#include <cstring>

#include "vectors/cipher_vectors.inc"

// The count comes from sizeof, so `array` must be a real array here, not a pointer.
#define TABLE(type, array) {array, sizeof(array) / sizeof(array[0])}

const VectorTable<Md5Vector> kMd5Table = TABLE(Md5Vector, kMd5Vectors);
const VectorTable<BlowfishVector> kBlowfishEcbTable = TABLE(BlowfishVector, kBlowfishEcbVectors);
const VectorTable<MessageVector> kMessageTable = TABLE(MessageVector, kMessageVectors);
const VectorTable<RsaBlockVector> kRsaBlockTable = TABLE(RsaBlockVector, kRsaBlockVectors);
const VectorTable<DivisionVector> kDivisionTable = TABLE(DivisionVector, kDivisionVectors);
const VectorTable<HandshakeVector> kHandshakeTable = TABLE(HandshakeVector, kHandshakeVectors);
const VectorTable<std::uint32_t> kGeneratorDrawTable = TABLE(std::uint32_t, kGeneratorDraws);

RsaPublicKey TestPrivateKey()
{
    RsaPublicKey key{};
    key.bits = 1024;
    std::vector<std::uint8_t> modulus = Hex(kTestModulus);
    std::vector<std::uint8_t> exponent = Hex(kTestPrivateExponent);
    // The field's size sets the length copied, so the hex text must decode to at least that many
    // bytes.
    std::memcpy(key.modulus, modulus.data(), sizeof(key.modulus));
    std::memcpy(key.exponent, exponent.data(), sizeof(key.exponent));
    return key;
}

std::vector<std::uint8_t> Hex(const char *text)
{
    std::vector<std::uint8_t> bytes;
    auto nibble = [](char c) {
        // Setting bit 0x20 makes letters lower case: 'C' becomes 'c', giving 12. Characters are
        // not checked, so the text must hold hex digits only.
        return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    // Stops at the end or before a lone last digit, which is dropped.
    for (; text[0] != '\0' && text[1] != '\0'; text += 2) {
        bytes.push_back(static_cast<std::uint8_t>(nibble(text[0]) << 4 | nibble(text[1])));
    }
    return bytes;
}

std::string ToHex(const std::uint8_t *data, std::size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}
