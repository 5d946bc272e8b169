#ifndef UNSHIFT_BYTE_VECTOR_H
#define UNSHIFT_BYTE_VECTOR_H

// Sixteen bytes worked on at once, through the vector extension that GCC and
// clang share.  Every processor the program is built for has 16-byte vector
// registers (SSE2 on x86-64, NEON on 64-bit ARM), so the loops over the line
// are vectorised by construction, at any optimisation level; GCC says so
// where it is not (-Wvector-operation-performance, an error in the build).

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr int vector_bytes = 16;
using byte_vector = unsigned char __attribute__((vector_size(vector_bytes)));
using signed_byte_vector =
    signed char __attribute__((vector_size(vector_bytes)));
using word_vector = std::uint64_t __attribute__((vector_size(vector_bytes)));

inline byte_vector load(const unsigned char* at) {
  byte_vector bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

inline void store(unsigned char* at, byte_vector bytes) {
  std::memcpy(at, &bytes, sizeof bytes);
}

// Comparisons give 0xFF for true and 0x00 for false in each byte, typed as
// signed bytes; this takes them back to byte_vector.
template <typename Comparison>
inline byte_vector as_mask(Comparison comparison) {
  return reinterpret_cast<byte_vector>(comparison);
}

// Compares as signed bytes, where one instruction does on every target.
inline signed_byte_vector as_signed(byte_vector bytes) {
  return reinterpret_cast<signed_byte_vector>(bytes);
}

inline byte_vector select(byte_vector mask, byte_vector if_set,
                          byte_vector if_clear) {
  return (mask & if_set) | (~mask & if_clear);
}

inline byte_vector minimum(byte_vector a, byte_vector b) {
  return b < a ? b : a;
}

// One bit for each byte of a mask, bit i for byte i.  x86-64 has an
// instruction for it; elsewhere a multiplication gathers each half.
#if defined(__SSE2__)
inline unsigned bits(byte_vector mask) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
}
#else
inline unsigned bits(byte_vector mask) {
  static_assert(std::endian::native == std::endian::little,
                "byte i of a vector is byte i % 8 of its word i / 8");
  const auto words = reinterpret_cast<word_vector>(mask);
  unsigned found = 0;
  for (int w = 0; w < vector_bytes / 8; ++w) {
    // The top bit of byte k lands on bit 56 + k, and no two bits meet.
    const std::uint64_t top = words[w] & 0x8080808080808080U;
    found |= static_cast<unsigned>((top * 0x0002040810204081U) >> 56)
             << (8 * w);
  }
  return found;
}
#endif

// The bits() of a mask with every byte set.
inline constexpr unsigned all_bits = (1U << vector_bytes) - 1;

inline bool all(byte_vector mask) { return bits(mask) == all_bits; }

#endif
