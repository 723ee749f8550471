// MD5 message digest (RFC 1321) of buffers and files, as 32 lower-case
// hexadecimal characters. A plain value object for one digest; no lock.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

class CMD5 {
 public:
  CMD5();

  void Update(const void* data, std::uint32_t length);
  // Feeds a file stream opened by the caller for binary reading, in blocks of
  // 1024 bytes, and closes it. A stream whose file did not open is left alone
  // and feeds nothing.
  void UpdateFromStream(std::ifstream& stream);
  // The digest of everything fed since construction. Taking it changes
  // nothing: more bytes may be fed and the digest asked again.
  std::wstring HexDigest();
  void Final();

  static std::wstring BytesToHex(const std::uint8_t* bytes);

 private:
  void Transform(const std::uint8_t* block);

  std::uint32_t state_[4];
  std::uint32_t count_[2];  // bits fed, low word first
  std::uint8_t buffer_[64];
  std::uint8_t digest_[16];
  bool finalized_;
};
