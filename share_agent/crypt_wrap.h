// Owner of crypt.dll and the encryptor it makes. The agent talks to the
// encryptor only through this wrapper, so a missing encryptor is harmless.
#pragma once

#include <windows.h>

#include <cstdint>

#include "encrypt_interface.h"

// Loads the library at `path`, looks up its factory and calls it. Returns the
// encryptor or null; `module` receives the library handle when the factory was
// found (the library is freed again when it was not).
IEncrypt* LoadEncryptor(const char* path, HMODULE* module);

class CCryptWrap final : public IEncrypt {
 public:
  explicit CCryptWrap(const char* libraryPath);
  ~CCryptWrap();
  CCryptWrap(const CCryptWrap&) = delete;
  CCryptWrap& operator=(const CCryptWrap&) = delete;

  bool HasEncryptor() const { return m_encryptor != nullptr; }

  void* SELVANT_THISCALL DeletingDestructor(std::uint32_t flags) override;
  // Pass the call on; 0 without an encryptor.
  int SELVANT_THISCALL Encrypt(int length, std::uint8_t* data,
                               std::uint32_t* sessionValue) override;
  int SELVANT_THISCALL Decrypt(int length, std::uint8_t* data,
                               std::uint32_t* sessionValue) override;

 private:
  IEncrypt* m_encryptor = nullptr;
  HMODULE m_module = nullptr;
  char m_libraryPath[260] = {};
};
