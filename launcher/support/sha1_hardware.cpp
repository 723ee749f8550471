#include "sha1_hardware.h"

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

#define SHA1_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace {

bool DetectSha1Hardware() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return ssse3 && sse41 && (ebx & bit_SHA) != 0;
}

// One group of four rounds, i = 0..19. The four message registers rotate:
// group i uses msg[i % 4], and the registers of the next groups are expanded
// alongside, as far as later groups need them. e[i % 2] carries the fifth
// word into the group; the other one keeps the state for the next.
template <int i>
SHA1_TARGET inline void Group(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4]) {
  __m128i& current = e[i % 2];
  if constexpr (i == 0) {
    current = _mm_add_epi32(current, msg[0]);
  } else {
    current = _mm_sha1nexte_epu32(current, msg[i % 4]);
  }
  e[(i + 1) % 2] = abcd;
  if constexpr (i >= 3 && i <= 18) msg[(i + 1) % 4] = _mm_sha1msg2_epu32(msg[(i + 1) % 4], msg[i % 4]);
  abcd = _mm_sha1rnds4_epu32(abcd, current, i / 5);
  if constexpr (i >= 1 && i <= 16) msg[(i + 3) % 4] = _mm_sha1msg1_epu32(msg[(i + 3) % 4], msg[i % 4]);
  if constexpr (i >= 2 && i <= 17) msg[(i + 2) % 4] = _mm_xor_si128(msg[(i + 2) % 4], msg[i % 4]);
}

template <int... i>
SHA1_TARGET inline void AllGroups(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4],
                                  std::integer_sequence<int, i...>) {
  (Group<i>(abcd, e, msg), ...);
}

}  // namespace

bool Sha1HardwareAvailable() {
  static const bool available = DetectSha1Hardware();
  return available;
}

SHA1_TARGET void Sha1HardwareTransform(std::uint32_t state[5], const std::uint8_t* data, std::size_t blocks) {
  const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
  __m128i e[2] = {_mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0), _mm_setzero_si128()};
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i savedAbcd = abcd;
    const __m128i savedE = e[0];
    __m128i msg[4];
    for (int k = 0; k < 4; ++k) {
      msg[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)), byteOrder);
    }
    AllGroups(abcd, e, msg, std::make_integer_sequence<int, 20>());
    // Group 19 leaves the next fifth word in e[0].
    e[0] = _mm_sha1nexte_epu32(e[0], savedE);
    abcd = _mm_add_epi32(abcd, savedAbcd);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e[0], 3));
}
