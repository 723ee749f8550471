/*
 * Loads the encryptor's library, has the factory make one object and forwards Encrypt and Decrypt
 * to it. The constructor stores the object and the library handle, and the destructor gives them
 * up in that order. If the library or its factory is not found, both stay null and the two calls
 * return 0 with the data unchanged.
 */
#include "crypt_wrap.h"

#include "bounded_text.h"

namespace {
constexpr char kFactoryName[] = "FennicCreatePSEncrypt";
constexpr std::uint32_t kDeleteMemory = 1;
}  // namespace

IEncrypt* LoadEncryptor(const char* path, HMODULE* module) {
  HMODULE library = LoadLibraryA(path);
  if (library == nullptr) return nullptr;
  FARPROC factory = GetProcAddress(library, kFactoryName);
  if (factory == nullptr) {
    FreeLibrary(library);
    return nullptr;
  }
  *module = library;
  // Through void(*)() so the compiler accepts the change of signature.
  auto create = reinterpret_cast<CreateEncryptorFunction>(
      reinterpret_cast<void (*)()>(factory));
  return create();
}

CCryptWrap::CCryptWrap(const char* libraryPath) {
  CopyBoundedText(m_libraryPath, sizeof m_libraryPath, libraryPath);
  m_encryptor = LoadEncryptor(m_libraryPath, &m_module);
}

CCryptWrap::~CCryptWrap() {
  // The encryptor's code lives in the library: delete it before freeing.
  if (m_encryptor != nullptr) m_encryptor->DeletingDestructor(kDeleteMemory);
  m_encryptor = nullptr;
  // Checked apart from the encryptor, because a factory that returned null still leaves the
  // library loaded.
  if (m_module != nullptr) FreeLibrary(m_module);
  m_module = nullptr;
}

void* CCryptWrap::DeletingDestructor(std::uint32_t flags) {
  if (flags & kDeleteMemory) {
    delete this;
  } else {
    this->~CCryptWrap();
  }
  return this;
}

int CCryptWrap::Encrypt(int length, std::uint8_t* data, std::uint32_t* sessionValue) {
  if (m_encryptor == nullptr) return 0;
  return m_encryptor->Encrypt(length, data, sessionValue);
}

int CCryptWrap::Decrypt(int length, std::uint8_t* data, std::uint32_t* sessionValue) {
  if (m_encryptor == nullptr) return 0;
  return m_encryptor->Decrypt(length, data, sessionValue);
}
