// UNSHIFT_VECTOR_BYTES bytes in a vector register, through the vector
// extension that GCC and clang share; part of byte_vector_lanes.h.  The build
// takes this way only where the target has 16-byte vector registers (SSE2 on
// x86, NEON on ARM, VSX on POWER, the vector facility of z13 and later on IBM
// Z, SIMD128 on WebAssembly), so the loops over the line are vectorised by
// construction, at any optimisation level; GCC says so where they are not
// (-Wvector-operation-performance, an error in the build).  On x86-64 they are
// built for 32-byte vectors as well, in code for processors with AVX2.

inline constexpr int vector_bytes = UNSHIFT_VECTOR_BYTES;
using byte_vector = unsigned char __attribute__((vector_size(vector_bytes)));
using signed_byte_vector =
    signed char __attribute__((vector_size(vector_bytes)));
using word_vector = std::uint64_t __attribute__((vector_size(vector_bytes)));

inline byte_vector minimum(byte_vector a, byte_vector b) {
  return b < a ? b : a;
}

static_assert(top_bits_hold_for_every_pattern<std::uint64_t>());

// One bit for each byte of a mask, bit i for byte i.  x86 and WebAssembly
// have an instruction for it; elsewhere each half is gathered.
inline unsigned bits(byte_vector mask) {
#if defined(__SSE2__) && UNSHIFT_VECTOR_BYTES == 32
  return static_cast<unsigned>(
      _mm256_movemask_epi8(reinterpret_cast<__m256i>(mask)));
#elif defined(__SSE2__)
  return static_cast<unsigned>(
      _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)));
#elif defined(__wasm_simd128__)
  return wasm_i8x16_bitmask(reinterpret_cast<v128_t>(mask));
#else
  const auto words = reinterpret_cast<word_vector>(mask);
  unsigned found = 0;
  for (int w = 0; w < vector_bytes / 8; ++w)
    found |= top_bits(words[w]) << (8 * w);
  return found;
#endif
}
