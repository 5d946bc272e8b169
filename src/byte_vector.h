#ifndef UNSHIFT_BYTE_VECTOR_H
#define UNSHIFT_BYTE_VECTOR_H

// Sixteen bytes worked on at once.  The loops over the line are written with
// the operators of the vector extension that GCC and clang share: in vector
// registers where the build finds the extension and a target with 16-byte
// vectors (UNSHIFT_VECTOR_EXTENSION), else in machine words worked on as
// lanes of bytes, which any C++20 compiler builds for any target.

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "top_bits.h"

#if defined(UNSHIFT_VECTOR_EXTENSION) && defined(__SSE2__)
#include <immintrin.h>
#elif defined(UNSHIFT_VECTOR_EXTENSION) && defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#define UNSHIFT_VECTOR_BYTES 16
#include "byte_vector_lanes.h"
#undef UNSHIFT_VECTOR_BYTES

#endif
