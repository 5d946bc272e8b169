// The vectors of one width, UNSHIFT_VECTOR_BYTES, in the namespace that
// includes this: byte_vector.h includes it for the target's baseline, 16
// bytes, and a decoder built for wider vectors includes it again in a
// namespace of its own.  No include guard, so; the system headers that it
// needs come from byte_vector.h.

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
// signed bytes; this takes them back to byte_vector.  Between the vector
// extension's types, its own cast: std::bit_cast, a template from outside,
// would be compiled without the target of a kernel for wider vectors.
inline byte_vector as_mask(signed_byte_vector comparison) {
#if defined(UNSHIFT_VECTOR_EXTENSION)
  return reinterpret_cast<byte_vector>(comparison);
#else
  return std::bit_cast<byte_vector>(comparison);
#endif
}

// Compares as signed bytes, where one instruction does on every target.
inline signed_byte_vector as_signed(byte_vector bytes) {
#if defined(UNSHIFT_VECTOR_EXTENSION)
  return reinterpret_cast<signed_byte_vector>(bytes);
#else
  return std::bit_cast<signed_byte_vector>(bytes);
#endif
}

inline byte_vector select(byte_vector mask, byte_vector if_set,
                          byte_vector if_clear) {
  return (mask & if_set) | (~mask & if_clear);
}

// The bits() of a mask with every byte set.
static_assert(vector_bytes <= std::numeric_limits<unsigned>::digits,
              "bits() gives a bit for each byte");
inline constexpr unsigned all_bits = ~0U >>
                                     (std::numeric_limits<unsigned>::digits -
                                      vector_bytes);

inline bool all(byte_vector mask) { return bits(mask) == all_bits; }
