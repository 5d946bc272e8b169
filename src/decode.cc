#include "decode.h"

#include <algorithm>
#include <cstring>

#include "clue_word.h"
#include "vector_clones.h"

namespace {

constexpr int letters = 26;

// The loops over the line go in blocks of this many bytes, a fixed trip count
// that the compiler vectorises at -O2 as well as at -O3.
constexpr std::int32_t block = 64;

// 0xFF for true, 0x00 for false: the form that vector compares produce, and
// that combines with & and | without further instructions.
constexpr unsigned char as_mask(bool b) {
  return static_cast<unsigned char>(-b);
}

// The passes a byte needs before it is a lower-case letter or a separator.
// Bytes below the space and above 'z' both climb to the space, through 0x00
// for the latter, which 8-bit arithmetic gets right for both.  Written with
// masks (0x00 or 0xFF) so that the compiler can vectorise it.
UNSHIFT_INLINE_LOOP unsigned char passes_to_settle(unsigned char byte) {
  const auto in = [byte](unsigned char first, unsigned char last) {
    return static_cast<unsigned char>(byte - first) <=
           static_cast<unsigned char>(last - first);
  };
  const unsigned char settled =
      as_mask(is_separator(byte)) | as_mask(in('a', 'z'));
  const unsigned char punctuation = as_mask(in('!', '-'));
  const unsigned char to_letter = as_mask(in('/', '`'));
  const unsigned char to_space = ~(punctuation | to_letter);
  return ~settled & ((punctuation & static_cast<unsigned char>('.' - byte)) |
                     (to_letter & static_cast<unsigned char>('a' - byte)) |
                     (to_space & static_cast<unsigned char>(' ' - byte)));
}

// Written as a sum of masks rather than with choices, so that the compiler
// turns it into a few vector instructions: one is added to every byte, taken
// back from separators (0xFF), and 26 more taken from 'z' (0xE6).
UNSHIFT_INLINE_LOOP unsigned char shifted(unsigned char byte) {
  const unsigned char separator = as_mask(is_separator(byte));
  const unsigned char last_letter = as_mask(byte == 'z');
  return static_cast<unsigned char>(byte + 1 + separator +
                                    (last_letter & 0xE6));
}

}  // namespace

UNSHIFT_VECTOR_CLONES
void shift_line(unsigned char* line, std::int32_t length) {
  // The last, partial block is shifted in a copy rather than byte by byte.
  const auto shift_block = [](unsigned char* bytes) {
    for (std::int32_t i = 0; i < block; ++i) bytes[i] = shifted(bytes[i]);
  };
  std::int32_t done = 0;
  for (; length - done >= block; done += block) shift_block(line + done);
  if (done < length) {
    unsigned char last[block] = {};
    const auto rest = static_cast<std::size_t>(length - done);
    std::memcpy(last, line + done, rest);
    shift_block(last);
    std::memcpy(line + done, last, rest);
  }
}

namespace {

bool holds_separator(const unsigned char* text, std::int32_t length) {
  const auto size = static_cast<std::size_t>(length);
  return std::memchr(text, ' ', size) != nullptr ||
         std::memchr(text, '.', size) != nullptr;
}

// One shift pass that also answers what contains_clue_word would answer after
// it.  The line goes through in chunks small enough to stay in the first-level
// cache, each tested right after it is shifted, so that the bytes come from
// memory once a pass.  Testing a position needs the bytes up to a clue word's
// length past it, so the test lags the shift by that much.  Every word start
// but position 0 follows a separator, so where neither the chunk nor the one
// before it holds one there is nothing to test.
bool shift_and_test(unsigned char* line, std::int32_t length) {
  constexpr std::int32_t chunk = 4096;
  bool found = false;
  bool separator_before = false;
  std::int32_t tested = 0;
  for (std::int32_t from = 0, to = 0; from < length; from = to) {
    to = length - from > chunk ? from + chunk : length;
    shift_line(line + from, to - from);
    const bool separator_here = holds_separator(line + from, to - from);
    const std::int32_t done = to == length ? length : to - longest_clue_word;
    if (!found && (from == 0 || separator_before || separator_here))
      found = clue_word_starts_between(line, tested, done, length);
    tested = done;
    separator_before = separator_here;
  }
  return found;
}

}  // namespace

UNSHIFT_VECTOR_CLONES
int pass_bound(const unsigned char* line, std::int32_t length) {
  // Each lane keeps the most of its column, so that the maxima are taken
  // across lanes only once, at the end.
  unsigned char most[block] = {};
  const auto note = [&most](const unsigned char* bytes, std::int32_t size) {
    for (std::int32_t i = 0; i < size; ++i)
      most[i] = std::max(most[i], passes_to_settle(bytes[i]));
  };
  std::int32_t done = 0;
  for (; length - done >= block; done += block) note(line + done, block);
  note(line + done, length - done);
  unsigned char settled_after = 1;
  for (const unsigned char passes : most)
    settled_after = std::max(settled_after, passes);
  // From pass settled_after on the states cycle with period 26; the passes
  // before it are the transient.
  return settled_after + letters - 1;
}

int decode_line(unsigned char* line, std::int32_t length) {
  const int bound = pass_bound(line, length);
  for (int pass = 1; pass <= bound; ++pass)
    if (shift_and_test(line, length)) return pass;
  return 0;
}
