/*
 * Checks the MD5 and SHA-1 classes in two ways: against fixed digests of known inputs, and against
 * themselves, by feeding the same bytes whole, in pieces or from a file. Small helpers turn bytes
 * or a file into hex text, and the tests compare that text. SHA-1 has two block functions behind
 * one static switch, so many SHA-1 checks run inside a helper that sets the switch, repeats the
 * check and leaves the hardware choice on. File tests write their input into a temporary folder
 * first.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "file_bytes.h"
#include "md5.h"
#include "sha1.h"
#include "sha1_hardware.h"
#include "temp_dir.h"

namespace {

// The one-shot reference for the split, midway and file tests. MD5 needs no closing call before
// its digest is read, unlike SHA-1 below.
std::wstring Md5Of(const std::string& bytes) {
  CMD5 md5;
  md5.Update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return md5.HexDigest();
}

std::wstring Sha1Of(const std::string& bytes) {
  CSHA1 sha1;
  sha1.Update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  sha1.Final();
  // A SHA-1 digest is 20 bytes, so 40 hex digits and the terminating zero.
  wchar_t hex[41] = {};
  sha1.GetHexDigest(hex);
  return hex;
}

// Finishes the caller's own object, for tests that fed it in pieces or from a file. It takes a
// reference and ends the running digest, so the object needs a Reset before it is fed again.
std::wstring Sha1Final(CSHA1& sha1) {
  sha1.Final();
  wchar_t hex[41] = {};
  sha1.GetHexDigest(hex);
  return hex;
}

// Bytes that differ from block to block, so a misplaced block shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The start value is fixed, so each run gets the same bytes and a shorter pattern is the
  // beginning of a longer one. It must not be zero: the shifts and XORs below would then yield
  // zeros for ever.
  std::uint32_t x = 2463534242u;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x);
  }
  return bytes;
}

std::wstring Md5OfFile(const std::wstring& path) {
  CMD5 md5;
  // The open is not checked here, so a missing path reaches UpdateFromStream as a failed stream;
  // StreamStates relies on that.
  std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
  md5.UpdateFromStream(stream);
  return md5.HexDigest();
}

// Runs `check` on the portable SHA-1 block function and, where the processor
// has the SHA extensions, on those.
template <class Check>
void ForEachSha1BlockFunction(Check check) {
  for (bool hardware : {false, true}) {
    if (hardware && !Sha1HardwareAvailable()) continue;
    SCOPED_TRACE(hardware ? "SHA extensions" : "portable block function");
    // The switch is static: it also governs the objects that `check` creates, which is why they
    // are made inside it.
    CSHA1::UseHardwareBlocks(hardware);
    check();
  }
  CSHA1::UseHardwareBlocks(true);
}

// Digests are compared as exact text, so letter case counts: MD5 comes out in small letters, SHA-1
// in capitals.
const std::wstring kEmptyMd5 = L"d41d8cd98f00b204e9800998ecf8427e";
const std::wstring kEmptySha1 = L"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";

TEST(Digests, StandardVectors) {
  struct Case {
    std::string input;
    std::wstring md5;   // empty: no published value used here
    // Empty skips the SHA-1 comparison.
    std::wstring sha1;
  } cases[] = {
      {"", kEmptyMd5, kEmptySha1},
      {"a", L"0cc175b9c0f1b6a831c399e269772661", L""},
      {"abc", L"900150983cd24fb0d6963f7d28e17f72", L"A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0", L""},
      {"abcdefghijklmnopqrstuvwxyz", L"c3fcd3d76192e4007dfb496cca67e13b", L""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", L"d174ab98d277d9f5a5611c2c9f419d9f",
       L""},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       L"57edf4a22be3c955ac49da2e2107b67a", L""},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", L"",
       L"84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
      {std::string(1000000, 'a'), L"7707d6ae4e027c70eea2a935c2296f21",
       L"34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
  };
  for (const auto& c : cases) {
    // Cut to 20 characters, so the million-letter input does not flood a failure message.
    SCOPED_TRACE(c.input.substr(0, 20));
    if (!c.md5.empty()) {
      EXPECT_EQ(Md5Of(c.input), c.md5);
    }
    if (!c.sha1.empty()) {
      ForEachSha1BlockFunction([&] { EXPECT_EQ(Sha1Of(c.input), c.sha1); });
    }
  }
}

TEST(Digests, SplitFeedingEqualsOneShot) {
  const std::string data = Pattern(1000);
  const std::wstring md5 = Md5Of(data);
  // One reference for both block functions, so they are checked against
  // each other as well.
  CSHA1::UseHardwareBlocks(false);
  const std::wstring sha1 = Sha1Of(data);
  ForEachSha1BlockFunction([&] {
    // The pieces lie around the 64-byte block. With 55, eighteen full pieces make 990 bytes and
    // the last holds 10; with 64, fifteen make 960 and the last holds 40; 1000 is a single call.
    for (std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 200u, 1000u}) {
      SCOPED_TRACE(piece);
      CMD5 splitMd5;
      CSHA1 splitSha1;
      for (std::size_t at = 0; at < data.size(); at += piece) {
        const auto length = static_cast<std::uint32_t>(std::min(piece, data.size() - at));
        splitMd5.Update(data.data() + at, length);
        splitSha1.Update(data.data() + at, length);
      }
      EXPECT_EQ(splitMd5.HexDigest(), md5);
      EXPECT_EQ(Sha1Final(splitSha1), sha1);
    }
  });
}

TEST(Md5, DigestTakenMidwayChangesNothing) {
  // Every number of pending bytes at the first digest, 56 to 63 included.
  const std::string data = Pattern(300);
  const std::wstring whole = Md5Of(data);
  // Lengths 64 to 127 leave 0 to 63 bytes pending after one full block. From 56 on, the padding
  // byte and the 8-byte length no longer fit (56 + 1 + 8 = 65), so the digest needs an extra
  // block, which must not disturb the pending bytes.
  for (std::uint32_t first = 64; first < 128; ++first) {
    SCOPED_TRACE(first);
    CMD5 md5;
    md5.Update(data.data(), first);
    const std::wstring early = md5.HexDigest();
    EXPECT_EQ(early, Md5Of(data.substr(0, first)));
    // Asking twice must give the same text, so padding from the first call may not stay in the
    // object.
    EXPECT_EQ(md5.HexDigest(), early);
    md5.Update(data.data() + first, static_cast<std::uint32_t>(data.size() - first));
    EXPECT_EQ(md5.HexDigest(), whole);
  }
}

TEST(Digests, FilesAtBlockBoundaries) {
  TempDir dir(L"digest");
  // Sizes just below, at and just above 1024 and 8000, with multiples of both, catch a last piece
  // that is lost or counted twice.
  for (std::size_t size : {0u, 1u, 1023u, 1024u, 1025u, 2048u, 7999u, 8000u, 8001u, 16000u, 16001u, 100000u}) {
    SCOPED_TRACE(size);
    const std::string data = Pattern(size);
    const std::wstring path = dir / (L"f" + std::to_wstring(size));
    ASSERT_TRUE(WriteFileBytes(path, data));
    EXPECT_EQ(Md5OfFile(path), Md5Of(data));
    ForEachSha1BlockFunction([&] {
      CSHA1 sha1;
      // HashFile only adds the file's bytes to the running digest; Sha1Final still has to close
      // it.
      EXPECT_TRUE(sha1.HashFile(path.c_str()));
      EXPECT_EQ(Sha1Final(sha1), Sha1Of(data));
    });
  }
}

TEST(Md5, StreamStates) {
  TempDir dir(L"digest");
  const std::wstring path = dir / L"abc";
  ASSERT_TRUE(WriteFileBytes(path, "abc"));

  // A file that did not open gives the digest of empty input.
  EXPECT_EQ(Md5OfFile(dir / L"missing"), kEmptyMd5);

  // A stream already failed is neither read nor closed.
  {
    CMD5 md5;
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    stream.setstate(std::ios::failbit);
    md5.UpdateFromStream(stream);
    EXPECT_TRUE(stream.is_open());
    EXPECT_EQ(md5.HexDigest(), kEmptyMd5);
  }
  // A stream at its end is only closed.
  {
    CMD5 md5;
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    char rest[8];
    stream.read(rest, sizeof(rest));
    ASSERT_TRUE(stream.eof());
    // Reading 8 bytes from a 3-byte file sets both the end and the fail bit. Keeping the end bit
    // alone separates this case from the failed stream above.
    stream.clear(std::ios::eofbit);
    md5.UpdateFromStream(stream);
    EXPECT_FALSE(stream.is_open());
    EXPECT_EQ(md5.HexDigest(), kEmptyMd5);
  }
  // The file stays readable and writable by others while it is hashed.
  {
    std::ifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    // The open succeeds only if the stream's handle lets others write; the sharing flags given
    // here in turn allow for the stream's read access.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CMD5 md5;
    md5.UpdateFromStream(stream);
    EXPECT_EQ(md5.HexDigest(), L"900150983cd24fb0d6963f7d28e17f72");
    CloseHandle(writer);
  }
}

TEST(Sha1, FailuresLeaveTheRunningDigest) {
  TempDir dir(L"digest");
  CSHA1 sha1;
  sha1.Update("abc", 3);
  EXPECT_FALSE(sha1.HashFile(nullptr));
  EXPECT_FALSE(sha1.HashFile((dir / L"missing").c_str()));
  // The plain digest of "abc" shows that neither failed call added bytes or restarted the object.
  EXPECT_EQ(Sha1Final(sha1), L"A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_FALSE(sha1.GetHexDigest(nullptr));

  // After Final the object only serves again once it is reset.
  sha1.Reset();
  sha1.Update("abc", 3);
  EXPECT_EQ(Sha1Final(sha1), L"A9993E364706816ABA3E25717850C26C9CD0D89D");

  const std::wstring empty = dir / L"empty";
  ASSERT_TRUE(WriteFileBytes(empty, ""));
  CSHA1 ofEmpty;
  // An empty file counts as success, unlike a missing one, and adds nothing.
  EXPECT_TRUE(ofEmpty.HashFile(empty.c_str()));
  EXPECT_EQ(Sha1Final(ofEmpty), kEmptySha1);
}

TEST(Digests, HexForms) {
  // Values such as 0x00, 0x01 and 0x0f show that a leading zero digit is kept.
  const std::uint8_t bytes[16] = {0x00, 0x01, 0x7f, 0x80, 0xab, 0xcd, 0xef, 0xff,
                                  0x10, 0x20, 0x30, 0x40, 0x5a, 0xa5, 0x0f, 0xf0};
  EXPECT_EQ(CMD5::BytesToHex(bytes), L"00017f80abcdefff102030405aa50ff0");
  wchar_t hex[41];
  // Filled with a mark, so the zero found at index 40 must have been written by GetHexDigest.
  wmemset(hex, L'#', 41);
  CSHA1 sha1;
  sha1.Final();
  ASSERT_TRUE(sha1.GetHexDigest(hex));
  EXPECT_EQ(hex[40], L'\0');
  EXPECT_EQ(std::wstring(hex), kEmptySha1);
}

}  // namespace
