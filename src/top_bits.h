#ifndef UNSHIFT_TOP_BITS_H
#define UNSHIFT_TOP_BITS_H

// Gathering the top bits of a word's bytes with one multiplication, in the
// order in which the bytes lie in memory whatever the target's byte order.

#include <bit>

static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "top_bits knows the byte orders little and big");

template <typename Word>
struct top_bit_layout {
  static constexpr int bytes = sizeof(Word);
  static constexpr bool little = std::endian::native == std::endian::little;

  // Where the top bit of the byte at memory place k is in the word.
  static constexpr int top_of(int k) {
    return 8 * (little ? k : bytes - 1 - k) + 7;
  }

  // The word is moved down by `down` first, so that each top bit can be
  // shifted up to bit 8 * (bytes - 1) + k: the multiplier holds the shift
  // for each byte, and the result is read from the top byte.
  static constexpr int down = little ? 8 - bytes : 7;
  static constexpr Word multiplier = [] {
    Word sum = 0;
    for (int k = 0; k < bytes; ++k)
      sum |= Word{1} << (8 * (bytes - 1) + k - (top_of(k) - down));
    return sum;
  }();
  static constexpr Word tops = ~Word{0} / 0xFF * 0x80;
};

// Bit k set: the top bit of the byte at memory place k of word is set.
template <typename Word>
constexpr unsigned top_bits(Word word) {
  using layout = top_bit_layout<Word>;
  const Word moved = (word & layout::tops) >> layout::down;
  return static_cast<unsigned>((moved * layout::multiplier) >>
                               (8 * (layout::bytes - 1)));
}

// No copy of another byte's bit and no carry reaches the top byte: checked
// for every pattern of top bits by the build, for the words it uses.
template <typename Word>
constexpr bool top_bits_hold_for_every_pattern() {
  using layout = top_bit_layout<Word>;
  for (unsigned pattern = 0; pattern < 1U << layout::bytes; ++pattern) {
    Word word = 0;
    for (int k = 0; k < layout::bytes; ++k)
      if (pattern >> k & 1) word |= Word{1} << layout::top_of(k);
    if (top_bits(word) != pattern) return false;
  }
  return true;
}

#endif
