#ifndef UNSHIFT_TOP_BITS_H
#define UNSHIFT_TOP_BITS_H

// Gathering the top bits of a word's bytes with one multiplication, in the
// order in which the bytes lie in memory whatever the target's byte order.

#include <bit>

static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "top_bits knows the byte orders little and big");

namespace top_bit_layout {

inline constexpr bool little = std::endian::native == std::endian::little;

// Where the top bit of the byte at memory place k is in the word.
template <typename Word>
constexpr int top_of(int k) {
  return 8 * (little ? k : static_cast<int>(sizeof(Word)) - 1 - k) + 7;
}

// The word is moved down by this much first, so that each top bit can be
// shifted up to bit 8 * (bytes - 1) + k, in the top byte.
template <typename Word>
inline constexpr int down = little ? 8 - static_cast<int>(sizeof(Word)) : 7;

// The sum of those shifts, one for each byte.
template <typename Word>
constexpr Word multiplier() {
  constexpr int bytes = sizeof(Word);
  Word sum = 0;
  for (int k = 0; k < bytes; ++k)
    sum |= Word{1} << (8 * (bytes - 1) + k - (top_of<Word>(k) - down<Word>));
  return sum;
}

}  // namespace top_bit_layout

// Bit k set: the top bit of the byte at memory place k of word is set.
template <typename Word>
constexpr unsigned top_bits(Word word) {
  constexpr Word tops = ~Word{0} / 0xFF * 0x80;
  constexpr Word multiplier = top_bit_layout::multiplier<Word>();
  const Word moved = (word & tops) >> top_bit_layout::down<Word>;
  return static_cast<unsigned>((moved * multiplier) >>
                               (8 * (sizeof(Word) - 1)));
}

// No copy of another byte's bit and no carry reaches the top byte: checked
// for every pattern of top bits by the build, for the words it uses.
template <typename Word>
constexpr bool top_bits_hold_for_every_pattern() {
  constexpr int bytes = sizeof(Word);
  for (unsigned pattern = 0; pattern < 1U << bytes; ++pattern) {
    Word word = 0;
    for (int k = 0; k < bytes; ++k)
      if (pattern >> k & 1) word |= Word{1} << top_bit_layout::top_of<Word>(k);
    if (top_bits(word) != pattern) return false;
  }
  return true;
}

#endif
