#ifndef UNSHIFT_VECTOR_CLONES_H
#define UNSHIFT_VECTOR_CLONES_H

// The loops that every pass runs are written so that the compiler vectorises
// them.  On x86-64 they are compiled once for each of three vector widths and
// the loader picks the widest the processor has; elsewhere, or with
// UNSHIFT_BASELINE_ONLY defined, once for the baseline.
// Clang wants the clones named on every declaration, the header's too, and is
// left with the baseline.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && \
    !defined(__clang__) && !defined(UNSHIFT_BASELINE_ONLY)
#define UNSHIFT_VECTOR_CLONES \
  __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define UNSHIFT_VECTOR_CLONES
#endif

// A helper that holds such a loop must be inlined into its caller, where the
// clone's vector width and the loop's trip count are known; left to itself
// the compiler may call it instead and keep the loop scalar.
#if defined(__GNUC__)
#define UNSHIFT_INLINE_LOOP inline __attribute__((always_inline))
#else
#define UNSHIFT_INLINE_LOOP inline
#endif

#endif
