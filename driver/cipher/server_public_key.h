#ifndef TERVIX_CIPHER_SERVER_PUBLIC_KEY_H
#define TERVIX_CIPHER_SERVER_PUBLIC_KEY_H

/* The game server's RSA public key that protects the handshake's key
   material: 1024 bits, exponent 65537. The modulus is a setting; without one
   the built-in modulus applies. */

#include <stdint.h>

#include "rsa_public.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SERVER_PUBLIC_KEY_BITS 1024u
#define SERVER_PUBLIC_KEY_LENGTH (SERVER_PUBLIC_KEY_BITS / 8u)

extern const uint8_t kBuiltInServerModulus[SERVER_PUBLIC_KEY_LENGTH];

/* Replaces the modulus used from now on. Accepted only when it is exactly
   1024 bits (128 bytes, top bit set) and odd; returns 0 then, else -1 and
   the previous modulus stays. Called while no cipher command runs (load). */
int32_t SetServerPublicKeyModulus(const uint8_t *modulus, uint32_t length);

/* Fills a public key record with the current modulus and the exponent. */
void InitServerPublicKey(RsaPublicKey *record);

/* The driver's one record, filled at its first use. */
const RsaPublicKey *ServerPublicKey(void);

#ifdef __cplusplus
}
#endif

#endif
