// SHA-1 digest (FIPS 180-1) of buffers and files, as 40 upper-case
// hexadecimal characters. A plain value object for one digest; no lock.
// After Final only the digest is meaningful: Reset before hashing anew.
#pragma once

#include <cstdint>

class CSHA1 {
 public:
  CSHA1();
  ~CSHA1();
  CSHA1(const CSHA1&) = delete;
  CSHA1& operator=(const CSHA1&) = delete;

  void Reset();
  void Update(const void* data, std::uint32_t length);
  // Feeds a whole file in blocks of at most 8000 bytes. False when there is no
  // path, the file does not open, it holds 2 GiB or more, or a read delivers
  // nothing before the measured size was fed.
  bool HashFile(const wchar_t* path);
  // Pads, stores the digest and wipes the working state.
  void Final();
  // Writes the 40 digits and a terminating zero: the buffer must hold 41
  // characters. False without a buffer.
  bool GetHexDigest(wchar_t* buffer) const;

  // Whole blocks run on the processor's SHA extensions when it has them;
  // false keeps every object on the portable block function (tests check
  // both).
  static void UseHardwareBlocks(bool use);

 private:
  // Whole blocks, on the processor's SHA extensions when it has them.
  void TransformBlocks(const std::uint8_t* data, std::uint32_t blocks);
  // The portable block function; it works on the copy in the work block.
  void Transform(const std::uint8_t* block);

  std::uint32_t state_[5];
  std::uint32_t count_[2];  // bits fed, low word first
  std::uint8_t buffer_[64];
  std::uint8_t digest_[20];
  std::uint32_t workBlock_[16];
};
