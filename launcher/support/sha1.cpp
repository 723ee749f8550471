/*
 * Computes a SHA-1 digest of memory or files. Update buffers input into 64-byte blocks and hands
 * them to TransformBlocks, which picks the hardware routine or the portable Transform; both work
 * on state_. Final pads, stores the digest and wipes the working data, after which GetHexDigest
 * can format it. Unlike a digest that can be resumed, a finished object needs Reset before it is
 * fed again.
 */
#include "sha1.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstring>

#include "sha1_hardware.h"

namespace {

constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

void StoreBigEndian(std::uint8_t* p, std::uint32_t word) {
  p[0] = static_cast<std::uint8_t>(word >> 24);
  p[1] = static_cast<std::uint8_t>(word >> 16);
  p[2] = static_cast<std::uint8_t>(word >> 8);
  p[3] = static_cast<std::uint8_t>(word);
}

// Sixteen rounds keep their message words in w[0..15]; from round 16 on each
// word is expanded in place.
#define SHA1_W(i) (w[(i) & 15] = RotateLeft(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
// Each round macro is two statements and changes only u and x. The caller shifts the five names by
// one place per round, so no values are moved. This form reads the loaded words directly.
#define SHA1_R0(v, x, y, z, u, i) \
  u += ((x & (y ^ z)) ^ z) + w[i] + 0x5a827999 + RotateLeft(v, 5); x = RotateLeft(x, 30)
// Same mixing as the form above, but the word is expanded first. Modulo 16, the offsets 13, 8, 2
// and 0 mean 3, 8, 14 and 16 words back: round 16 rewrites w[0] from w[13], w[8], w[2] and w[0].
// Rounds must therefore run in order, each expanding its word once.
#define SHA1_R1(v, x, y, z, u, i) \
  u += ((x & (y ^ z)) ^ z) + SHA1_W(i) + 0x5a827999 + RotateLeft(v, 5); x = RotateLeft(x, 30)
#define SHA1_R2(v, x, y, z, u, i) \
  u += (x ^ y ^ z) + SHA1_W(i) + 0x6ed9eba1 + RotateLeft(v, 5); x = RotateLeft(x, 30)
// The bitwise majority of x, y and z: a bit is set when at least two of them have it.
#define SHA1_R3(v, x, y, z, u, i) \
  u += (((x | y) & z) | (x & y)) + SHA1_W(i) + 0x8f1bbcdc + RotateLeft(v, 5); x = RotateLeft(x, 30)
#define SHA1_R4(v, x, y, z, u, i) \
  u += (x ^ y ^ z) + SHA1_W(i) + 0xca62c1d6 + RotateLeft(v, 5); x = RotateLeft(x, 30)

// One switch for all objects in the process. Relaxed ordering is enough because the flag publishes
// no other data.
std::atomic<bool> g_useHardwareBlocks{true};

}  // namespace

void CSHA1::UseHardwareBlocks(bool use) { g_useHardwareBlocks.store(use, std::memory_order_relaxed); }

CSHA1::CSHA1() { Reset(); }

CSHA1::~CSHA1() { Reset(); }

// Leaves buffer_ and digest_ as they are. A zero count makes the next Update write from the
// buffer's start, so old bytes there are overwritten before they are hashed, and the last digest
// stays readable until the next Final.
void CSHA1::Reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  state_[4] = 0xc3d2e1f0;
  count_[0] = 0;
  count_[1] = 0;
}

void CSHA1::Update(const void* data, std::uint32_t length) {
  const auto* input = static_cast<const std::uint8_t*>(data);
  std::uint32_t index = (count_[0] >> 3) & 63;
  // The count is in bits across two words. A wrapped low word carries one, and the three bits lost
  // by the shift are added to the high word next.
  if ((count_[0] += length << 3) < (length << 3)) ++count_[1];
  count_[1] += length >> 29;

  std::uint32_t i = 0;
  // With 10 bytes buffered and 200 arriving, 54 complete the buffer, two blocks follow directly,
  // and the last 18 bytes are kept.
  if (index + length > 63) {
    i = 64 - index;
    std::memcpy(&buffer_[index], input, i);
    TransformBlocks(buffer_, 1);
    // Whole blocks straight from the caller's data.
    const std::uint32_t blocks = (length - i) / 64;
    // The count is 0 when fewer than 64 bytes are left after filling the buffer.
    TransformBlocks(&input[i], blocks);
    i += blocks * 64;
    index = 0;
  }
  std::memcpy(&buffer_[index], &input[i], length - i);
}

// Feeds the file into the running digest without calling Reset or Final; the caller does both.
// After a false return, part of the file may already have been hashed, so the object needs Reset
// before reuse. An empty file succeeds and adds nothing.
bool CSHA1::HashFile(const wchar_t* path) {
  if (!path) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Files above 2^31 - 1 bytes are refused before anything is fed.
  if (!GetFileSizeEx(file, &size) || size.QuadPart > INT32_MAX) {
    CloseHandle(file);
    return false;
  }
  std::int64_t remaining = size.QuadPart;
  std::uint8_t block[8000];
  // The size taken at the start bounds the reading, so bytes appended meanwhile are ignored.
  while (remaining > 0) {
    const DWORD wanted = remaining < static_cast<std::int64_t>(sizeof(block)) ? static_cast<DWORD>(remaining)
                                                                              : static_cast<DWORD>(sizeof(block));
    DWORD got = 0;
    // A successful read of 0 bytes means the file ended before its recorded size; it counts as
    // failure and also prevents an endless loop.
    if (!ReadFile(file, block, wanted, &got, nullptr) || got == 0) {
      CloseHandle(file);
      return false;
    }
    Update(block, got);
    remaining -= got;
  }
  CloseHandle(file);
  return remaining == 0;
}

void CSHA1::Final() {
  std::uint8_t bits[8];
  // High word first, and taken before the padding changes the count.
  StoreBigEndian(bits, count_[1]);
  StoreBigEndian(bits + 4, count_[0]);
  static const std::uint8_t kPadding[64] = {0x80};
  const std::uint32_t pending = (count_[0] >> 3) & 63;
  // Fills to 56 bytes modulo 64 so that the 8 length bytes end a block: 10 pending need 46, and 56
  // pending need a full 64.
  Update(kPadding, pending < 56 ? 56 - pending : 120 - pending);
  Update(bits, 8);
  for (int i = 0; i < 5; ++i) StoreBigEndian(&digest_[i * 4], state_[i]);

  // Nothing of the data stays behind: the buffer, the state, the count and
  // (through one more run of the block function) the work block.
  std::memset(buffer_, 0, sizeof(buffer_));
  std::memset(state_, 0, sizeof(state_));
  std::memset(count_, 0, sizeof(count_));
  // Called directly because TransformBlocks may choose the hardware routine, which is not given
  // workBlock_. It leaves state_ nonzero, but derived from zeros alone.
  Transform(buffer_);
}

// The buffer must hold 41 characters: 40 upper-case digits and the terminator. The digits are
// meaningful only after Final has filled digest_.
bool CSHA1::GetHexDigest(wchar_t* buffer) const {
  if (!buffer) return false;
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  for (int i = 0; i < 20; ++i) {
    buffer[i * 2] = kDigits[digest_[i] >> 4];
    buffer[i * 2 + 1] = kDigits[digest_[i] & 0x0f];
  }
  buffer[40] = L'\0';
  return true;
}

void CSHA1::TransformBlocks(const std::uint8_t* data, std::uint32_t blocks) {
  // Checked on every call, so a change of the switch takes effect even in the middle of a digest;
  // both paths continue from the same state_.
  if (g_useHardwareBlocks.load(std::memory_order_relaxed) && Sha1HardwareAvailable()) {
    Sha1HardwareTransform(state_, data, blocks);
    return;
  }
  for (; blocks > 0; --blocks, data += 64) Transform(data);
}

void CSHA1::Transform(const std::uint8_t* block) {
  // The work block is a member, not a local, so it outlives the call and Final can overwrite it.
  std::uint32_t* w = workBlock_;
  for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(block + i * 4);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];

  SHA1_R0(a, b, c, d, e, 0); SHA1_R0(e, a, b, c, d, 1); SHA1_R0(d, e, a, b, c, 2); SHA1_R0(c, d, e, a, b, 3);
  SHA1_R0(b, c, d, e, a, 4); SHA1_R0(a, b, c, d, e, 5); SHA1_R0(e, a, b, c, d, 6); SHA1_R0(d, e, a, b, c, 7);
  SHA1_R0(c, d, e, a, b, 8); SHA1_R0(b, c, d, e, a, 9); SHA1_R0(a, b, c, d, e, 10); SHA1_R0(e, a, b, c, d, 11);
  SHA1_R0(d, e, a, b, c, 12); SHA1_R0(c, d, e, a, b, 13); SHA1_R0(b, c, d, e, a, 14); SHA1_R0(a, b, c, d, e, 15);
  // Rounds 16 to 19 keep the first mixing function but are the first to need expanded words.
  SHA1_R1(e, a, b, c, d, 16); SHA1_R1(d, e, a, b, c, 17); SHA1_R1(c, d, e, a, b, 18); SHA1_R1(b, c, d, e, a, 19);
  SHA1_R2(a, b, c, d, e, 20); SHA1_R2(e, a, b, c, d, 21); SHA1_R2(d, e, a, b, c, 22); SHA1_R2(c, d, e, a, b, 23);
  SHA1_R2(b, c, d, e, a, 24); SHA1_R2(a, b, c, d, e, 25); SHA1_R2(e, a, b, c, d, 26); SHA1_R2(d, e, a, b, c, 27);
  SHA1_R2(c, d, e, a, b, 28); SHA1_R2(b, c, d, e, a, 29); SHA1_R2(a, b, c, d, e, 30); SHA1_R2(e, a, b, c, d, 31);
  SHA1_R2(d, e, a, b, c, 32); SHA1_R2(c, d, e, a, b, 33); SHA1_R2(b, c, d, e, a, 34); SHA1_R2(a, b, c, d, e, 35);
  SHA1_R2(e, a, b, c, d, 36); SHA1_R2(d, e, a, b, c, 37); SHA1_R2(c, d, e, a, b, 38); SHA1_R2(b, c, d, e, a, 39);
  SHA1_R3(a, b, c, d, e, 40); SHA1_R3(e, a, b, c, d, 41); SHA1_R3(d, e, a, b, c, 42); SHA1_R3(c, d, e, a, b, 43);
  SHA1_R3(b, c, d, e, a, 44); SHA1_R3(a, b, c, d, e, 45); SHA1_R3(e, a, b, c, d, 46); SHA1_R3(d, e, a, b, c, 47);
  SHA1_R3(c, d, e, a, b, 48); SHA1_R3(b, c, d, e, a, 49); SHA1_R3(a, b, c, d, e, 50); SHA1_R3(e, a, b, c, d, 51);
  SHA1_R3(d, e, a, b, c, 52); SHA1_R3(c, d, e, a, b, 53); SHA1_R3(b, c, d, e, a, 54); SHA1_R3(a, b, c, d, e, 55);
  SHA1_R3(e, a, b, c, d, 56); SHA1_R3(d, e, a, b, c, 57); SHA1_R3(c, d, e, a, b, 58); SHA1_R3(b, c, d, e, a, 59);
  SHA1_R4(a, b, c, d, e, 60); SHA1_R4(e, a, b, c, d, 61); SHA1_R4(d, e, a, b, c, 62); SHA1_R4(c, d, e, a, b, 63);
  SHA1_R4(b, c, d, e, a, 64); SHA1_R4(a, b, c, d, e, 65); SHA1_R4(e, a, b, c, d, 66); SHA1_R4(d, e, a, b, c, 67);
  SHA1_R4(c, d, e, a, b, 68); SHA1_R4(b, c, d, e, a, 69); SHA1_R4(a, b, c, d, e, 70); SHA1_R4(e, a, b, c, d, 71);
  SHA1_R4(d, e, a, b, c, 72); SHA1_R4(c, d, e, a, b, 73); SHA1_R4(b, c, d, e, a, 74); SHA1_R4(a, b, c, d, e, 75);
  SHA1_R4(e, a, b, c, d, 76); SHA1_R4(d, e, a, b, c, 77); SHA1_R4(c, d, e, a, b, 78); SHA1_R4(b, c, d, e, a, 79);

  // 80 rounds are a multiple of five, so each name again holds its own role and adds to the
  // matching state word.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}
