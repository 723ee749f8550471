// The encryptor that crypt.dll makes, in the platform compiler's layout:
// slot 0 deleting destructor (flag bit 0: free), then Encrypt and Decrypt.
// Both work in place, keep the length and update the session value they are
// given; their results carry no meaning for the agent.
#pragma once

#include <cstdint>

#include "selvant_interface.h"

class IEncrypt {
 public:
  virtual void* SELVANT_THISCALL DeletingDestructor(std::uint32_t flags) = 0;
  virtual int SELVANT_THISCALL Encrypt(int length, std::uint8_t* data,
                                       std::uint32_t* sessionValue) = 0;
  virtual int SELVANT_THISCALL Decrypt(int length, std::uint8_t* data,
                                       std::uint32_t* sessionValue) = 0;

 protected:
  ~IEncrypt() = default;
};

// crypt.dll's factory: a plain function without arguments.
using CreateEncryptorFunction = IEncrypt* (*)();
