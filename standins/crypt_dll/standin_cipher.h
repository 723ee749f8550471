/* The stand-in encryptor's cipher, shared with the tests' share server.
 * A keystream from a linear congruential generator seeded by the session
 * value: Encrypt adds the keystream, Decrypt subtracts it (so swapping the
 * two is caught), and both leave the advanced generator in the session value,
 * so every frame of a direction depends on the frames before it. */
#ifndef STANDIN_CIPHER_H
#define STANDIN_CIPHER_H

#include <stdint.h>

static inline uint32_t StandinCipherStep(uint32_t state) {
  return state * 1664525u + 1013904223u;
}

static inline void StandinCipherApply(int length, uint8_t* data, uint32_t* session, int encrypt) {
  uint32_t state = *session;
  int i;
  for (i = 0; i < length; ++i) {
    uint8_t key;
    state = StandinCipherStep(state);
    key = (uint8_t)(state >> 24);
    data[i] = (uint8_t)(encrypt ? data[i] + key : data[i] - key);
  }
  *session = state;
}

#endif
