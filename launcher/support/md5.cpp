/*
 * Computes an MD5 digest from bytes fed in pieces of any size. Update counts the bits, gathers
 * bytes in a 64-byte buffer and passes each full block to Transform, which folds it into the four
 * state words. Final pads and reads out the digest, then puts the running state back, so feeding
 * can continue. HexDigest runs Final only when the stored digest is out of date, which finalized_
 * tracks. The members are changed without a lock.
 */
#include "md5.h"

#include <cstring>

namespace {

constexpr std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four round functions, in forms that compile to few instructions.
constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
// The two masked terms never have a bit in common, so the addition produces no carries and equals
// an OR.
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) + (y & ~z); }
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); }

// Expands to two statements, so it cannot be the body of an unbraced if or loop. Only the first
// variable passed changes; callers rotate the four names instead of moving values between them.
#define MD5_STEP(f, a, b, c, d, x, s, ac) \
  a += f(b, c, d) + (x) + (ac);           \
  a = RotateLeft(a, s) + b

// Needs room for count * 4 bytes at out. The shifts fix the byte order whatever the machine:
// 0x67452301 becomes 01 23 45 67.
void EncodeLittleEndian(std::uint8_t* out, const std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i * 4] = static_cast<std::uint8_t>(words[i]);
    out[i * 4 + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    out[i * 4 + 2] = static_cast<std::uint8_t>(words[i] >> 16);
    out[i * 4 + 3] = static_cast<std::uint8_t>(words[i] >> 24);
  }
}

// The sixteen little-endian words of a block.
void Decode(std::uint32_t* words, const std::uint8_t* block) {
  for (int i = 0; i < 16; ++i) {
    // Each byte is widened to unsigned before its shift; as a promoted int, a byte of 0x80 or more
    // shifted by 24 would reach the sign bit.
    words[i] = static_cast<std::uint32_t>(block[i * 4]) | static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 |
               static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
  }
}

}  // namespace

CMD5::CMD5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, count_{0, 0}, finalized_(false) {
  std::memset(buffer_, 0, sizeof(buffer_));
  std::memset(digest_, 0, sizeof(digest_));
}

void CMD5::Update(const void* data, std::uint32_t length) {
  const auto* input = static_cast<const std::uint8_t*>(data);
  // New bytes make the stored digest stale. Final also passes through here, which is why it sets
  // the flag again at its end.
  finalized_ = false;
  // Bits fed become bytes, modulo 64: the fill level of buffer_. After 70 bytes the count is 560,
  // and 560 >> 3 = 70 leaves 6.
  std::uint32_t index = (count_[0] >> 3) & 0x3f;
  // A sum smaller than what was added means the low word wrapped, so one is carried. The shift
  // drops the top three bits of length, which the next statement adds to the high word: 0x20000000
  // bytes add 0 here and 1 there.
  if ((count_[0] += length << 3) < (length << 3)) ++count_[1];
  count_[1] += length >> 29;

  const std::uint32_t partLength = 64 - index;
  std::uint32_t i = 0;
  // With 60 bytes buffered and 140 arriving, 4 complete the buffer, blocks start at 4 and 68, and
  // the 8 bytes from 132 on are kept.
  if (length >= partLength) {
    std::memcpy(&buffer_[index], input, partLength);
    Transform(buffer_);
    // Whole blocks straight from the caller's data.
    for (i = partLength; i + 63 < length; i += 64) Transform(&input[i]);
    index = 0;
  }
  // Keeps the tail for the next call. If no block was completed, i is still 0 and the input is
  // appended behind the bytes already waiting.
  std::memcpy(&buffer_[index], &input[i], length - i);
}

void CMD5::UpdateFromStream(std::ifstream& stream) {
  if (stream.fail()) return;
  if (!stream.eof()) {
    char block[1024];
    for (;;) {
      stream.read(block, sizeof(block));
      // The last, short read sets the stream's fail bit although it delivered bytes, so the count
      // decides and not the stream state.
      const std::streamsize got = stream.gcount();
      if (got > 0) Update(block, static_cast<std::uint32_t>(got));
      // A file of exactly 2048 bytes takes a third read, which yields 0 and ends the loop.
      if (got < static_cast<std::streamsize>(sizeof(block))) break;
    }
  }
  stream.close();
}

std::wstring CMD5::HexDigest() {
  // Repeated calls without new bytes reuse digest_ and skip the padding work.
  if (!finalized_) {
    finalized_ = true;
    Final();
  }
  return BytesToHex(digest_);
}

void CMD5::Final() {
  // Padding goes through Update on a copy of the running state, which is put
  // back afterwards so that feeding can go on.
  std::uint32_t savedState[4];
  std::uint32_t savedCount[2];
  std::uint8_t savedBuffer[64];
  std::memcpy(savedState, state_, sizeof(state_));
  std::memcpy(savedCount, count_, sizeof(count_));
  std::memcpy(savedBuffer, buffer_, sizeof(buffer_));

  std::uint8_t bits[8];
  // The length must be captured before the padding goes in, because Update counts padding bytes
  // too.
  EncodeLittleEndian(bits, count_, 2);
  static const std::uint8_t kPadding[64] = {0x80};
  const std::uint32_t pending = (count_[0] >> 3) & 0x3f;
  // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 pending it adds 53;
  // with 60 pending it adds 60 and spills into another block. The amount runs from 1 to 64, so
  // kPadding is long enough and its 0x80 is always included.
  Update(kPadding, pending < 56 ? 56 - pending : 120 - pending);
  // These 8 bytes complete the block, so Transform has run on it by the time state_ is read below.
  Update(bits, 8);
  EncodeLittleEndian(digest_, state_, 4);

  // Must follow the encoding of digest_, since it discards the padded state.
  std::memcpy(state_, savedState, sizeof(state_));
  std::memcpy(count_, savedCount, sizeof(count_));
  std::memcpy(buffer_, savedBuffer, sizeof(buffer_));
  finalized_ = true;
}

// Reads exactly 16 bytes and writes the high half of each first, so 0x0a gives "0a".
std::wstring CMD5::BytesToHex(const std::uint8_t* bytes) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text(32, L'0');
  for (int i = 0; i < 16; ++i) {
    text[i * 2] = kDigits[bytes[i] >> 4];
    text[i * 2 + 1] = kDigits[bytes[i] & 0x0f];
  }
  return text;
}

// Runs 64 steps over one 64-byte block. As the roles of a to d rotate with a period of four, they
// are back in their starting places at the end. Each step reads the results of earlier ones, so
// the order is fixed.
void CMD5::Transform(const std::uint8_t* block) {
  std::uint32_t x[16];
  Decode(x, block);
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
  MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
  MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
  MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
  MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
  MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
  MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
  MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
  MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
  MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
  MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
  MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
  MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
  MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
  MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
  MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

  // From here each round visits the words in its own order: this one starts at 1 and advances by 5
  // modulo 16, the next starts at 5 and advances by 3, the last starts at 0 and advances by 7.
  MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
  MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
  MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
  MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
  MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
  MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
  MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
  MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
  MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
  MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
  MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
  MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
  MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
  MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
  MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
  MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

  MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
  MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
  MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
  MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
  MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
  MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
  MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
  MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
  MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
  MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
  MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
  MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
  MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
  MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
  MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
  MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

  MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
  MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
  MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
  MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
  MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
  MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
  MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
  MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
  MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
  MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
  MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
  MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
  MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
  MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
  MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
  MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding to the old state, rather than replacing it, chains this block to those before it. The
  // sums wrap modulo 2^32.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}
