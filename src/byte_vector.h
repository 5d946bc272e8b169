#ifndef UNSHIFT_BYTE_VECTOR_H
#define UNSHIFT_BYTE_VECTOR_H

// Sixteen bytes worked on at once.  The loops over the line are written with
// the operators of the vector extension that GCC and clang share: in vector
// registers where the build finds the extension and a target with 16-byte
// vectors (UNSHIFT_VECTOR_EXTENSION), else in machine words worked on as
// lanes of bytes, which any C++20 compiler builds for any target.

#include <bit>
#include <cstring>

#if defined(UNSHIFT_VECTOR_EXTENSION)
#include "byte_vector_extension.h"
#else
#include "byte_vector_plain.h"
#endif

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
inline byte_vector as_mask(signed_byte_vector comparison) {
  return std::bit_cast<byte_vector>(comparison);
}

// Compares as signed bytes, where one instruction does on every target.
inline signed_byte_vector as_signed(byte_vector bytes) {
  return std::bit_cast<signed_byte_vector>(bytes);
}

inline byte_vector select(byte_vector mask, byte_vector if_set,
                          byte_vector if_clear) {
  return (mask & if_set) | (~mask & if_clear);
}

// The bits() of a mask with every byte set.
inline constexpr unsigned all_bits = (1U << vector_bytes) - 1;

inline bool all(byte_vector mask) { return bits(mask) == all_bits; }

#endif
