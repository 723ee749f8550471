/* Stand-in of crypt.dll for tests. Written in C with its own table of
 * function pointers, independently of the agent's declarations, so it also
 * checks the encryptor's object layout: slot 0 deleting destructor with a
 * flag, slot 1 Encrypt, slot 2 Decrypt, thiscall on 32-bit x86.
 * Built three ways: the usual factory, a factory that returns none
 * (CRYPT_STANDIN_FACTORY_RETURNS_NONE) and no factory at all
 * (CRYPT_STANDIN_WITHOUT_FACTORY). */
#include <windows.h>
#include <stdlib.h>

#include "crypt_standin_events.h"
#include "standin_cipher.h"

#if defined(__i386__)
#define STANDIN_THISCALL __attribute__((thiscall))
#else
#define STANDIN_THISCALL
#endif

typedef struct StandinEncryptor StandinEncryptor;

typedef struct StandinEncryptorTable {
  void* (STANDIN_THISCALL* deletingDestructor)(StandinEncryptor* self, uint32_t flags);
  int (STANDIN_THISCALL* encrypt)(StandinEncryptor* self, int length, uint8_t* data, uint32_t* session);
  int (STANDIN_THISCALL* decrypt)(StandinEncryptor* self, int length, uint8_t* data, uint32_t* session);
} StandinEncryptorTable;

struct StandinEncryptor {
  const StandinEncryptorTable* table;
};

static CryptStandinObserver g_observer;
static void* g_observerContext;

static void Report(int kind, int length, uint32_t before, uint32_t after, uint32_t flags) {
  CryptStandinEvent event;
  if (g_observer == NULL) return;
  event.kind = kind;
  event.length = length;
  event.sessionBefore = before;
  event.sessionAfter = after;
  event.flags = flags;
  g_observer(&event, g_observerContext);
}

__declspec(dllexport) void CryptStandinSetObserver(CryptStandinObserver observer, void* context) {
  g_observer = observer;
  g_observerContext = context;
}

#if !defined(CRYPT_STANDIN_WITHOUT_FACTORY)

static void* STANDIN_THISCALL DeletingDestructor(StandinEncryptor* self, uint32_t flags) {
  Report(kCryptStandinDestroy, 0, 0, 0, flags);
  if (flags & 1) free(self);
  return self;
}

static int Apply(int kind, int length, uint8_t* data, uint32_t* session) {
  uint32_t before = *session;
  StandinCipherApply(length, data, session, kind == kCryptStandinEncrypt);
  Report(kind, length, before, *session, 0);
  return length;
}

static int STANDIN_THISCALL Encrypt(StandinEncryptor* self, int length, uint8_t* data, uint32_t* session) {
  (void)self;
  return Apply(kCryptStandinEncrypt, length, data, session);
}

static int STANDIN_THISCALL Decrypt(StandinEncryptor* self, int length, uint8_t* data, uint32_t* session) {
  (void)self;
  return Apply(kCryptStandinDecrypt, length, data, session);
}

static const StandinEncryptorTable kEncryptorTable = {DeletingDestructor, Encrypt, Decrypt};

#if defined(CRYPT_STANDIN_FACTORY_RETURNS_NONE)
#define STANDIN_FACTORY_RETURNS_NONE 1
#else
#define STANDIN_FACTORY_RETURNS_NONE 0
#endif

__declspec(dllexport) void* FennicCreatePSEncrypt(void) {
  StandinEncryptor* encryptor;
  if (STANDIN_FACTORY_RETURNS_NONE) return NULL;
  encryptor = (StandinEncryptor*)malloc(sizeof *encryptor);
  if (encryptor != NULL) encryptor->table = &kEncryptorTable;
  return encryptor;
}

#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_DETACH) Report(kCryptStandinUnload, 0, 0, 0, 0);
  return TRUE;
}
