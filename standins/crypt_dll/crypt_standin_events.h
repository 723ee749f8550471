/* What the stand-in crypt.dll reports to a test that watches it. */
#ifndef CRYPT_STANDIN_EVENTS_H
#define CRYPT_STANDIN_EVENTS_H

#include <stdint.h>

enum CryptStandinEventKind {
  kCryptStandinEncrypt = 1,
  kCryptStandinDecrypt = 2,
  kCryptStandinDestroy = 3, /* deleting destructor; flags holds its flag */
  kCryptStandinUnload = 4   /* the library is being freed */
};

typedef struct CryptStandinEvent {
  int kind;
  int length;
  uint32_t sessionBefore;
  uint32_t sessionAfter;
  uint32_t flags;
} CryptStandinEvent;

typedef void (*CryptStandinObserver)(const CryptStandinEvent* event, void* context);
/* Export "CryptStandinSetObserver": every later call of this module's
 * encryptors, and the unloading of the module, is reported. */
typedef void (*CryptStandinSetObserverFunction)(CryptStandinObserver observer, void* context);

#endif
