#include "decode.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "byte_vector.h"
#include "clue_word.h"

// Instead of making the passes one by one, the decoder works out for each
// place where a clue word could stand the first pass that brings one there,
// takes the earliest over the line, and renders the line at that pass.
//
// A clue word is "th" followed by "e", "is" or "at" and a separator.  Its
// letters must be bytes bound for the letters whose places in the alphabet
// differ as the clue word's letters do; that fixes the pass modulo 26, and the
// latest of their first passes as letters, and of the separator's, says from
// which pass on.  Its first byte must be a word start: the run of separators
// right before it must be odd, counting one before position 0.  Separators
// only grow in number, so that run changes only at the passes at which one of
// its bytes arrives, all of them by pass 165; a few passes 26 apart settle it.

namespace {

constexpr int letters = 26;
constexpr int no_pass = last_pass + 1;

unsigned char shifted(unsigned char byte) {
  if (is_separator(byte)) return byte;
  ++byte;
  return byte == 'z' + 1 ? 'a' : byte;
}

bool separator_after(unsigned char byte, int passes) {
  return !bound_for_letters(byte) && separator_from(byte) <= passes;
}

bool word_start_after(const unsigned char* line, std::int32_t position,
                      int passes) {
  std::int32_t run = position;
  while (run > 0 && separator_after(line[run - 1], passes)) --run;
  const std::int32_t separators = position - run + (run == 0 ? 1 : 0);
  return separators % 2 == 1;
}

// The first pass from `from` on that is `turn` modulo 26.
int first_in_turn(int from, int turn) {
  return from + (turn - from % letters + letters) % letters;
}

// The first pass before `before` after which a clue word stands at position,
// or `before`.
int first_pass_at(const unsigned char* line, std::int32_t position,
                  std::int32_t length, int before) {
  static constexpr std::string_view stems[] = {"the", "this", "that"};
  const unsigned char* at = line + position;
  if (!bound_for_letters(at[0]) || !bound_for_letters(at[1])) return before;
  // The passes that bring the first byte to 't' are these modulo 26, and
  // no clue word can stand here before the first two are letters.
  const int turn = ('t' - at[0] + 8 * letters) % letters;
  const int earliest = std::max({1, letter_from(at[0]), letter_from(at[1])});
  if (first_in_turn(earliest, turn) >= before) return before;
  for (const std::string_view stem : stems) {
    const auto size = static_cast<std::int32_t>(stem.size());
    if (length - position <= size || bound_for_letters(at[size])) continue;
    int from = std::max(earliest, separator_from(at[size]));
    bool fits = true;
    for (std::int32_t i = 0; i < size && fits; ++i) {
      fits = bound_for_letters(at[i]) &&
             place_after(at[i], turn + 2 * letters) == stem[i] - 'a';
      from = std::max(from, letter_from(at[i]));
    }
    if (!fits) continue;
    for (int pass = first_in_turn(from, turn); pass < before; pass += letters)
      if (word_start_after(line, position, pass)) before = pass;
  }
  return before;
}

// For bytes a and b from '/' to 'z', b - a lies within 75 either way, and
// with 78 added three steps take it to (b - a) modulo 26, which is the number
// of places that b is ahead of a in the alphabet once both are letters.
// Other pairs end at some value; callers test no more than they must.
byte_vector places_apart(byte_vector a, byte_vector b) {
  byte_vector apart = b - a + 3 * letters;
  apart = minimum(apart, apart - 104);
  apart = minimum(apart, apart - 52);
  return minimum(apart, apart - 26);
}

constexpr unsigned char places_apart(char a, char b) {
  return static_cast<unsigned char>((b - a + 3 * letters) % letters);
}

// '/' to 'z' are the bytes from -128 to -53 once 0x51 is added.
using ::bound_for_letters;
byte_vector bound_for_letters(byte_vector bytes) {
  return as_mask(as_signed(bytes + 0x51) < -52);
}

// 0xFF for each position from `at` on whose byte and the next, if both are
// bound for the letters, become 't' and 'h' at the same pass, and at which
// the first pass that brings 't' comes before `before`.  Reads at[0] to
// at[vector_bytes].
byte_vector may_start_clue_word(const unsigned char* at, signed char before) {
  const byte_vector first = load(at);
  // The first pass that makes a byte from '/' to 'z' a 't' is 't' minus the
  // byte, or 26 more for the bytes from 't' on.
  const byte_vector past_t = as_mask(as_signed(first) >= 't');
  const byte_vector t_from = 't' - first + (past_t & letters);
  return as_mask(places_apart(first, load(at + 1)) == places_apart('t', 'h')) &
         as_mask(as_signed(t_from) < before);
}

// Bit i set: the letters that follow position at + i fit "the" (in `the`)
// or "this" or "that" (in `longer`) at the pass that makes the byte there a
// 't', as far as their places in the alphabet go.  Reads at[0] to
// at[vector_bytes + 2].
struct word_fits {
  explicit word_fits(const unsigned char* at) {
    const byte_vector first = load(at);
    const byte_vector third = places_apart(first, load(at + 2));
    const byte_vector fourth = places_apart(first, load(at + 3));
    the = bits(as_mask(third == places_apart('t', 'e')));
    longer = bits((as_mask(third == places_apart('t', 'i')) &
                   as_mask(fourth == places_apart('t', 's'))) |
                  (as_mask(third == places_apart('t', 'a')) &
                   as_mask(fourth == places_apart('t', 't'))));
  }

  unsigned the;
  unsigned longer;
};

// Bit j set: at[j] is bound for the letters, for j from 0 to 63.
std::uint64_t letter_bits(const unsigned char* at) {
  std::uint64_t found = 0;
  for (int from = 0; from < 64; from += vector_bytes)
    found |= std::uint64_t{bits(bound_for_letters(load(at + from)))} << from;
  return found;
}

// Where a clue word stands first: the pass, or no_pass.
int first_pass(const unsigned char* line, std::int32_t length) {
  int first = length > 0 ? first_pass_at(line, 0, length, no_pass) : no_pass;
  // Positions are screened a group at a time, from 64 bits that say which
  // bytes from position - 1 on are bound for the letters.  A clue word after
  // position 0 is three or four such bytes between two that are not, which
  // the bits show without arithmetic; only where that shape turns up do the
  // bytes themselves get a look.  A position needs the bit of the byte before
  // it and of the five from it on, so 64 bits serve 59 positions.
  constexpr std::int32_t group = 64 - 5;
  constexpr std::uint64_t in_group = (std::uint64_t{1} << group) - 1;
  // The looks read up to line[position + 66].
  constexpr std::int32_t reach = 66;
  std::int32_t position = 1;
  for (; length - position >= reach; position += group) {
    // Bit j: line[position - 1 + j] is bound for the letters.
    const std::uint64_t letter = letter_bits(line + position - 1);
    // No word ends among letters alone.
    if (letter == ~std::uint64_t{0}) continue;
    // Bit j: the byte k places after position + j is bound for the letters.
    const auto after = [letter](int k) { return letter >> (k + 1); };
    // Bit j: a byte bound for a separator, and three bound for the letters
    // from position + j on.
    const std::uint64_t three_letters =
        ~letter & after(0) & after(1) & after(2) & in_group;
    const std::uint64_t short_words = three_letters & ~after(3);
    const std::uint64_t long_words = three_letters & after(3) & ~after(4);
    if ((short_words | long_words) == 0) continue;
    // As a signed byte; every first pass that the screen works out for a
    // 't' is below 127 anyway.
    const auto before = static_cast<signed char>(std::min(first, 127));
    for (std::int32_t from = 0; from < group; from += vector_bytes) {
      const auto part = [from](std::uint64_t words) {
        return static_cast<unsigned>(words >> from) & 0xFFFFU;
      };
      const unsigned starts = part(short_words | long_words);
      if (starts == 0) continue;
      const std::int32_t at = position + from;
      unsigned found = starts & bits(may_start_clue_word(line + at, before));
      if (found == 0) continue;
      const word_fits fits(line + at);
      found &=
          (fits.the & part(short_words)) | (fits.longer & part(long_words));
      for (; found != 0; found &= found - 1)
        first =
            first_pass_at(line, at + std::countr_zero(found), length, first);
    }
  }
  for (; position < length; ++position)
    if (!bound_for_letters(line[position - 1]))
      first = first_pass_at(line, position, length, first);
  return first;
}

// What a number of passes, up to 255, makes of the bytes of a vector.
struct renderer {
  explicit renderer(int passes)
      : passes(static_cast<unsigned char>(passes)),
        turn(static_cast<unsigned char>(passes % letters)),
        letter_threshold(
            static_cast<unsigned char>(std::max(0, letter_from('/') - passes))),
        slash_turn(static_cast<unsigned char>(
            (passes - letter_from('/') + 8 * letters) % letters)) {}

  byte_vector operator()(byte_vector bytes) const {
    // Most lines hold nothing but lower-case letters and separators.
    const byte_vector letter = as_mask(as_signed(bytes + 0x1F) < -102);
    if (all(letter)) return wrap_past_z(bytes + turn);
    if (!all(letter | as_mask(bytes == ' ') | as_mask(bytes == '.')))
        [[unlikely]]
      return any_bytes(bytes);
    return wrap_past_z(bytes + (letter & turn));
  }

  // Letters moved on by the turn, with those past 'z' taken back by 26;
  // separators stay below 'z', and nothing leaves the signed range when 0x14
  // is taken off.
  static byte_vector wrap_past_z(byte_vector moved) {
    const byte_vector past_z = as_mask(as_signed(moved - 0x14) > 'z' - 0x14);
    return moved - (past_z & letters);
  }

  byte_vector any_bytes(byte_vector bytes) const {
    // Bound for the letters: the place of '/' + x in the alphabet after the
    // passes is x + slash_turn modulo 26, for x at most 75.
    const byte_vector x = bytes - '/';
    const byte_vector to_letter = bound_for_letters(bytes);
    byte_vector place = x + slash_turn;
    place = minimum(place, place - 52);
    place = minimum(place, place - 26);
    const byte_vector letter_there =
        as_mask(as_signed(x) >= static_cast<signed char>(letter_threshold));
    // Bound for a separator: '!' + z reaches the period after 13 - z passes,
    // for z at most 13; every other byte reaches the space after as many
    // passes as it lies below 0x20 modulo 256, which is ~z.
    const byte_vector z = bytes - '!';
    const byte_vector to_period = as_mask(as_signed(bytes + 0x5F) < -114);
    const byte_vector distance = select(to_period, 13 - z, ~z);
    const byte_vector separator_there =
        as_mask(minimum(distance, byte_vector{} + passes) == distance);
    const byte_vector there = select(to_letter, letter_there, separator_there);
    const byte_vector settled =
        select(to_letter, place + 'a', (to_period & 14) + ' ');
    return select(there, settled, bytes + passes);
  }

  unsigned char passes;
  unsigned char turn;
  unsigned char letter_threshold;
  unsigned char slash_turn;
};

}  // namespace

void apply_passes(unsigned char* line, std::int32_t length, int passes) {
  const renderer after(passes);
  std::int32_t done = 0;
  for (; length - done >= vector_bytes; done += vector_bytes)
    store(line + done, after(load(line + done)));
  if (done < length) {
    unsigned char last[vector_bytes] = {};
    const auto rest = static_cast<std::size_t>(length - done);
    std::memcpy(last, line + done, rest);
    store(last, after(load(last)));
    std::memcpy(line + done, last, rest);
  }
}

void shift_line(unsigned char* line, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) line[i] = shifted(line[i]);
}

int decode_line(unsigned char* line, std::int32_t length) {
  const int pass = first_pass(line, length);
  if (pass == no_pass) return 0;
  apply_passes(line, length, pass);
  return pass;
}
