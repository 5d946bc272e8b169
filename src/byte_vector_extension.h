#ifndef UNSHIFT_BYTE_VECTOR_EXTENSION_H
#define UNSHIFT_BYTE_VECTOR_EXTENSION_H

// Sixteen bytes in a vector register, through the vector extension that GCC
// and clang share.  The build takes this way only where the target has
// 16-byte vector registers (SSE2 on x86, NEON on ARM, VSX on POWER, the
// vector facility of z13 and later on IBM Z), so the loops over the line are
// vectorised by construction, at any optimisation level; GCC says so where
// they are not (-Wvector-operation-performance, an error in the build).

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr int vector_bytes = 16;
using byte_vector = unsigned char __attribute__((vector_size(vector_bytes)));
using signed_byte_vector =
    signed char __attribute__((vector_size(vector_bytes)));
using word_vector = std::uint64_t __attribute__((vector_size(vector_bytes)));

inline byte_vector minimum(byte_vector a, byte_vector b) {
  return b < a ? b : a;
}

// Gathering the top bits of a word's eight bytes with one multiplication.
// The word's bytes in memory order are its bytes from the lowest up on a
// little-endian target, where the top bit of the byte at memory place k is
// bit 8 * k + 7, and from the highest down on a big-endian one, where it is
// bit 63 - 8 * k, moved down to 56 - 8 * k first.  The multiplier adds up
// copies of the word shifted so that the bit lands on 56 + k, and the build
// checks, for every pattern of top bits, that no other copy and no carry
// reaches bits 56 to 63.
inline constexpr bool little_endian =
    std::endian::native == std::endian::little;
inline constexpr int gather_shift = little_endian ? 0 : 7;
inline constexpr std::uint64_t gather_multiplier =
    little_endian ? 0x0002040810204081U : 0x8040201008040201U;

constexpr unsigned gather(std::uint64_t word) {
  const std::uint64_t tops = (word & 0x8080808080808080U) >> gather_shift;
  return static_cast<unsigned>((tops * gather_multiplier) >> 56);
}

constexpr bool gather_holds_for_every_pattern() {
  for (unsigned pattern = 0; pattern < 256; ++pattern) {
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      const int byte = little_endian ? k : 7 - k;
      if (pattern >> k & 1) word |= std::uint64_t{0x80} << (8 * byte);
    }
    if (gather(word) != pattern) return false;
  }
  return true;
}
static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "bits() knows the byte orders little and big");
static_assert(gather_holds_for_every_pattern(),
              "gather() gives bit k for the byte at memory place k");

// One bit for each byte of a mask, bit i for byte i.  x86 has an instruction
// for it; elsewhere each half is gathered.
inline unsigned bits(byte_vector mask) {
#if defined(__SSE2__)
  return static_cast<unsigned>(
      _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
#else
  const auto words = reinterpret_cast<word_vector>(mask);
  unsigned found = 0;
  for (int w = 0; w < vector_bytes / 8; ++w)
    found |= gather(words[w]) << (8 * w);
  return found;
#endif
}

#endif
