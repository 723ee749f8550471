#include "session_cipher.h"

#include <string.h>

#include "blowfish.h"
#include "cipher_platform.h"
#include "random_generator.h"
#include "rsa_public.h"
#include "secure_wipe.h"
#include "server_public_key.h"

/* The fixed IV a0 d4 e6 b2 c8 f1 d5 e7, held as two little-endian words. */
#define IV_LEFT 0xb2e6d4a0u
#define IV_RIGHT 0xe7d5f1c8u

#define TEXT1_LENGTH 33u
#define TEXT2_LENGTH 65u
#define WORDS_KEY_LENGTH 16u

/* Where a handshake type keeps its clear key material and its ciphertext. */
typedef struct HandshakeLayout {
    uint32_t materialOffset;
    uint32_t materialLength;
    uint32_t ciphertextOffset;
} HandshakeLayout;

static HandshakeLayout LayoutOf(uint16_t type)
{
    HandshakeLayout layout;
    if (type == MESSAGE_HANDSHAKE_TEXTS) {
        layout.materialOffset = 4;
        layout.materialLength = TEXT1_LENGTH + TEXT2_LENGTH;
        layout.ciphertextOffset = 102;
    } else if (type == MESSAGE_HANDSHAKE_BLOCK) {
        layout.materialOffset = 57;
        layout.materialLength = 100;
        layout.ciphertextOffset = 825;
    } else {
        layout.materialOffset = 4;
        layout.materialLength = 8;
        layout.ciphertextOffset = 12;
    }
    return layout;
}

static uint32_t LoadBigEndian32(const uint8_t *bytes)
{
    return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) |
           (uint32_t)bytes[3];
}

static void StoreBigEndian32(uint8_t *bytes, uint32_t value)
{
    bytes[0] = (uint8_t)(value >> 24);
    bytes[1] = (uint8_t)(value >> 16);
    bytes[2] = (uint8_t)(value >> 8);
    bytes[3] = (uint8_t)value;
}

static uint32_t BoundedTextLength(const uint8_t *field, uint32_t fieldLength)
{
    uint32_t length = 0;
    while (length < fieldLength && field[length] != 0) {
        length++;
    }
    return length;
}

MessageHeader ReadMessageHeader(const uint8_t *message)
{
    uint8_t copy[MESSAGE_HEADER_LENGTH];
    MessageHeader header;
    memcpy(copy, message, sizeof(copy));
    header.type = (uint16_t)(copy[0] | (copy[1] << 8));
    header.totalLength = (uint16_t)(copy[2] | (copy[3] << 8));
    return header;
}

int32_t IsHandshakeType(uint16_t type)
{
    return type == MESSAGE_HANDSHAKE_TEXTS || type == MESSAGE_HANDSHAKE_WORDS ||
           type == MESSAGE_HANDSHAKE_BLOCK || type == MESSAGE_HANDSHAKE_WORDS_2 ||
           type == MESSAGE_HANDSHAKE_WORDS_3;
}

uint32_t PaddedLengthOf(MessageHeader header)
{
    uint32_t total = header.totalLength;
    if (IsHandshakeType(header.type) || total <= MESSAGE_HEADER_LENGTH) {
        return total;
    }
    return MESSAGE_HEADER_LENGTH + ((total - MESSAGE_HEADER_LENGTH + 7u) & ~7u);
}

uint32_t PaddedMessageLength(const uint8_t *message)
{
    return PaddedLengthOf(ReadMessageHeader(message));
}

static int32_t HasWholeBlocks(uint32_t paddedLength)
{
    return paddedLength >= MESSAGE_HEADER_LENGTH &&
           ((paddedLength - MESSAGE_HEADER_LENGTH) % 8u) == 0;
}

static uint32_t AtLeastHeader(uint32_t length)
{
    return length < MESSAGE_HEADER_LENGTH ? MESSAGE_HEADER_LENGTH : length;
}

MessageRanges EncryptMessageRanges(MessageHeader header)
{
    MessageRanges ranges;
    if (IsHandshakeType(header.type)) {
        HandshakeLayout layout = LayoutOf(header.type);
        uint32_t end = layout.ciphertextOffset + RSA_CIPHERTEXT_LENGTH;
        ranges.messageLength = header.totalLength > end ? header.totalLength : end;
        ranges.messageWritten = 1;
        ranges.outputLength = header.totalLength;
    } else {
        ranges.messageLength = AtLeastHeader(header.totalLength);
        ranges.messageWritten = 0;
        ranges.outputLength = PaddedLengthOf(header);
    }
    return ranges;
}

MessageRanges DecryptMessageRanges(MessageHeader header)
{
    MessageRanges ranges;
    ranges.messageLength = AtLeastHeader(PaddedLengthOf(header));
    ranges.messageWritten = 1;
    ranges.outputLength = 0;
    return ranges;
}

/* Builds the session key from the handshake's material; returns its length. */
static uint32_t BuildSessionKey(uint16_t type, const uint8_t *material, uint8_t *key)
{
    static const char kHexDigits[] = "0123456789abcdef";
    static const uint8_t kWordKeyOrder[8] = {3, 2, 1, 0, 7, 6, 5, 4};
    uint32_t i;

    if (type == MESSAGE_HANDSHAKE_TEXTS) {
        uint32_t text1 = BoundedTextLength(material, TEXT1_LENGTH);
        uint32_t text2 = BoundedTextLength(material + TEXT1_LENGTH, TEXT2_LENGTH);
        memcpy(key, material, text1);
        memcpy(key + text1, material + TEXT1_LENGTH, text2);
        return text1 + text2;
    }
    if (type == MESSAGE_HANDSHAKE_BLOCK) {
        memcpy(key, material, HANDSHAKE_MATERIAL_MAX);
        return HANDSHAKE_MATERIAL_MAX;
    }
    for (i = 0; i < 8; i++) {
        uint8_t byte = material[kWordKeyOrder[i]];
        key[i * 2] = (uint8_t)kHexDigits[byte >> 4];
        key[i * 2 + 1] = (uint8_t)kHexDigits[byte & 0x0f];
    }
    return WORDS_KEY_LENGTH;
}

/* Wipes the clear key material in the caller's message once it is encrypted. */
static void WipeMaterialInMessage(uint16_t type, const uint8_t *material, uint8_t *message)
{
    if (type == MESSAGE_HANDSHAKE_TEXTS) {
        SecureWipe(message + 4, BoundedTextLength(material, TEXT1_LENGTH));
        SecureWipe(message + 4 + TEXT1_LENGTH,
                   BoundedTextLength(material + TEXT1_LENGTH, TEXT2_LENGTH));
    } else if (type != MESSAGE_HANDSHAKE_BLOCK) {
        SecureWipe(message + 4, 8);
    }
    /* The block type's material was wiped as soon as it was copied. */
}

/* Encrypts the material with the server key into `ciphertext`; 0 on success.
   Touches no caller memory while the generator record is allocated. */
static int32_t EncryptMaterial(const uint8_t *material, uint32_t materialLength,
                               uint8_t *ciphertext)
{
    RandomGenerator *generator;
    uint32_t written = 0;
    int32_t status;

    generator = (RandomGenerator *)CipherAllocate(sizeof(RandomGenerator));
    if (generator == NULL) {
        return -1;
    }
    status = RandomInit(generator);
    if (status == 0) {
        status = RsaPublicEncrypt(ciphertext, &written, material, materialLength,
                                  ServerPublicKey(), generator);
    }
    if (status == 0 && written != RSA_CIPHERTEXT_LENGTH) {
        status = -1;
    }
    SecureWipe(generator, sizeof(*generator));
    CipherFree(generator);
    return status;
}

static int32_t RunHandshake(CipherContext *context, MessageHeader header, uint8_t *message,
                            uint8_t *output, HandshakeScratch *scratch)
{
    HandshakeLayout layout = LayoutOf(header.type);
    uint8_t *material = scratch->material;
    uint8_t *ciphertext = scratch->ciphertext;
    /* The key is not allocated: in the driver this code runs under a guard
       that abandons it when the caller's memory faults, and an allocation
       held at that moment would leak with the key in it. */
    uint8_t *key = scratch->key;
    uint32_t keyLength;
    int32_t result = CIPHER_NOT_ENABLED_OR_FAILED;

    if (context->keyed != 0) {
        SecureWipe(context, CIPHER_CONTEXT_TABLE_BYTES);
        context->keyed = 0;
    }

    /* One copy of the material: the key is built from what was encrypted,
       whatever the caller changes in its message meanwhile. */
    memcpy(material, message + layout.materialOffset, layout.materialLength);
    if (header.type == MESSAGE_HANDSHAKE_TEXTS &&
        BoundedTextLength(material, TEXT1_LENGTH) == 0 &&
        BoundedTextLength(material + TEXT1_LENGTH, TEXT2_LENGTH) == 0) {
        /* An empty key cannot key Blowfish: refuse, leave the context unkeyed. */
        goto done;
    }
    if (header.type == MESSAGE_HANDSHAKE_BLOCK) {
        SecureWipe(message + layout.materialOffset, layout.materialLength);
    }

    if (EncryptMaterial(material, layout.materialLength, ciphertext) != 0) {
        goto done;
    }
    memcpy(message + layout.ciphertextOffset, ciphertext, RSA_CIPHERTEXT_LENGTH);
    keyLength = BuildSessionKey(header.type, material, key);
    WipeMaterialInMessage(header.type, material, message);

    BlowfishSetKey(context, key, keyLength);

    context->keyed = 1;
    memcpy(output, message, header.totalLength);
    result = CIPHER_OK;

done:
    SecureWipe(scratch, sizeof(*scratch));
    return result;
}

int32_t EncryptMessageWithHeader(CipherContext *context, MessageHeader header, uint8_t *message,
                                 uint8_t *output, HandshakeScratch *scratch)
{
    uint32_t padded, payload, available, offset;
    uint32_t previousLeft, previousRight;

    if (context->enabled == 0) {
        return CIPHER_NOT_ENABLED_OR_FAILED;
    }
    if (IsHandshakeType(header.type)) {
        return RunHandshake(context, header, message, output, scratch);
    }
    if (context->keyed == 0) {
        return CIPHER_NO_KEY;
    }
    padded = PaddedLengthOf(header);
    if (!HasWholeBlocks(padded)) {
        return CIPHER_BAD_LENGTH;
    }

    output[0] = (uint8_t)header.type;
    output[1] = (uint8_t)(header.type >> 8);
    output[2] = (uint8_t)header.totalLength;
    output[3] = (uint8_t)(header.totalLength >> 8);

    payload = padded - MESSAGE_HEADER_LENGTH;
    available = header.totalLength - MESSAGE_HEADER_LENGTH;
    previousLeft = payload > 8 ? IV_LEFT : 0;
    previousRight = payload > 8 ? IV_RIGHT : 0;
    for (offset = 0; offset < payload; offset += 8) {
        const uint8_t *source = message + MESSAGE_HEADER_LENGTH + offset;
        uint8_t *target = output + MESSAGE_HEADER_LENGTH + offset;
        uint32_t left, right;
        if (offset + 8 <= available) {
            left = LoadBigEndian32(source);
            right = LoadBigEndian32(source + 4);
        } else {
            /* The last block: bytes beyond the total length count as zero. */
            uint8_t block[8] = {0};
            memcpy(block, source, available - offset);
            left = LoadBigEndian32(block);
            right = LoadBigEndian32(block + 4);
        }
        left ^= previousLeft;
        right ^= previousRight;
        BlowfishEncryptBlock(context, &left, &right);
        StoreBigEndian32(target, left);
        StoreBigEndian32(target + 4, right);
        /* Chain from the local copy, never from the caller's output. */
        previousLeft = left;
        previousRight = right;
    }
    return CIPHER_OK;
}

int32_t DecryptMessageWithHeader(CipherContext *context, MessageHeader header, uint8_t *message)
{
    uint32_t padded, payload, offset;
    uint32_t previousLeft, previousRight;

    if (context->enabled == 0) {
        return CIPHER_NOT_ENABLED_OR_FAILED;
    }
    if (context->keyed == 0) {
        return CIPHER_NO_KEY;
    }
    padded = PaddedLengthOf(header);
    if (!HasWholeBlocks(padded)) {
        return CIPHER_BAD_LENGTH;
    }

    payload = padded - MESSAGE_HEADER_LENGTH;
    previousLeft = payload > 8 ? IV_LEFT : 0;
    previousRight = payload > 8 ? IV_RIGHT : 0;
    for (offset = 0; offset < payload; offset += 8) {
        uint8_t *block = message + MESSAGE_HEADER_LENGTH + offset;
        uint32_t cipherLeft = LoadBigEndian32(block);
        uint32_t cipherRight = LoadBigEndian32(block + 4);
        uint32_t left = cipherLeft, right = cipherRight;
        BlowfishDecryptBlock(context, &left, &right);
        StoreBigEndian32(block, left ^ previousLeft);
        StoreBigEndian32(block + 4, right ^ previousRight);
        previousLeft = cipherLeft;
        previousRight = cipherRight;
    }
    return CIPHER_OK;
}

int32_t EncryptMessage(CipherContext *context, uint8_t *message, uint8_t *output)
{
    HandshakeScratch scratch;
    return EncryptMessageWithHeader(context, ReadMessageHeader(message), message, output,
                                    &scratch);
}

int32_t DecryptMessage(CipherContext *context, uint8_t *message)
{
    return DecryptMessageWithHeader(context, ReadMessageHeader(message), message);
}
