#ifndef TERVIX_CIPHER_SESSION_CIPHER_H
#define TERVIX_CIPHER_SESSION_CIPHER_H

/* The game messages' session cipher: Blowfish-CBC over the payload under a
   session key that one of the handshake messages installs; the handshake's
   key material goes to the server under its RSA public key. */

#include <stdint.h>

#include "cipher_context.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result words. */
#define CIPHER_OK 0
#define CIPHER_NOT_ENABLED_OR_FAILED (-1)
#define CIPHER_NO_KEY (-2)
#define CIPHER_BAD_LENGTH (-3)

/* Handshake message types. */
#define MESSAGE_HANDSHAKE_TEXTS 16u
#define MESSAGE_HANDSHAKE_WORDS 18u
#define MESSAGE_HANDSHAKE_BLOCK 25u
#define MESSAGE_HANDSHAKE_WORDS_2 1025u
#define MESSAGE_HANDSHAKE_WORDS_3 1538u

#define MESSAGE_HEADER_LENGTH 4u

/* The first 4 bytes of every message, little-endian. */
typedef struct MessageHeader {
    uint16_t type;
    uint16_t totalLength; /* header included, unpadded */
} MessageHeader;

MessageHeader ReadMessageHeader(const uint8_t *message);
int32_t IsHandshakeType(uint16_t type);
/* Total length for handshakes; otherwise 4 + payload rounded up to 8 (the
   total itself when it is 4 or less). */
uint32_t PaddedLengthOf(MessageHeader header);
uint32_t PaddedMessageLength(const uint8_t *message);

/* How much of the caller's memory a command touches, for a header read once. */
typedef struct MessageRanges {
    uint32_t messageLength; /* from the start of the message */
    int32_t messageWritten; /* nonzero when the message is changed in place */
    uint32_t outputLength;  /* 0 when the command has no output */
} MessageRanges;
MessageRanges EncryptMessageRanges(MessageHeader header);
MessageRanges DecryptMessageRanges(MessageHeader header);

#define HANDSHAKE_MATERIAL_MAX 100u
#define RSA_CIPHERTEXT_LENGTH 128u

/* A handshake's own copies of the clear key material, its ciphertext and the
   session key. The caller provides them, so that it can wipe them even when a
   fault in the caller's memory abandons a handshake half-way (the driver runs
   the cipher under an exception guard); a handshake that returns wipes them
   itself. */
typedef struct HandshakeScratch {
    uint8_t material[HANDSHAKE_MATERIAL_MAX];
    uint8_t ciphertext[RSA_CIPHERTEXT_LENGTH];
    uint8_t key[HANDSHAKE_MATERIAL_MAX];
} HandshakeScratch;

int32_t EncryptMessage(CipherContext *context, uint8_t *message, uint8_t *output);
int32_t DecryptMessage(CipherContext *context, uint8_t *message);
/* The same with a header the caller has already copied: the message's own
   header is not read again, so its length cannot change after a check. */
int32_t EncryptMessageWithHeader(CipherContext *context, MessageHeader header, uint8_t *message,
                                 uint8_t *output, HandshakeScratch *scratch);
int32_t DecryptMessageWithHeader(CipherContext *context, MessageHeader header, uint8_t *message);

#ifdef __cplusplus
}
#endif

#endif
