#include "clue_word.h"

#include <algorithm>
#include <cstring>

#include "vector_clones.h"

// Rather than walk from word start to word start, the detector looks for the
// places where a clue word could begin and asks of each whether the walk would
// stop there.  It would exactly when the run of separators right before the
// place has odd length, counting a separator before position 0: the walk's
// forward search stops at the first separator of every run and, since the
// byte at a word start is not itself examined, at every other one after it,
// each time making the next position a word start.  At the start of the line
// the word start at position 0 takes the place of that first stop.

namespace {

bool clue_word_at(const unsigned char* text, std::int32_t position,
                  std::int32_t length) {
  // No clue word holds a zero byte and text[length] is zero, so a match lies
  // wholly inside the line; checking that first keeps the comparison from
  // reading past the terminating zero.
  const auto room = static_cast<std::size_t>(length - position);
  return std::ranges::any_of(clue_words, [&](const char* word) {
    const std::size_t size = std::strlen(word);
    return size <= room && std::memcmp(text + position, word, size) == 0;
  });
}

bool word_start(const unsigned char* text, std::int32_t position) {
  std::int32_t run = position;
  while (run > 0 && is_separator(text[run - 1])) --run;
  const std::int32_t separators = position - run + (run == 0 ? 1 : 0);
  return separators % 2 == 1;
}

// Every clue word begins with "th" and every word start but the first follows
// a separator: a cheap test that lets through all the positions worth a
// closer look and few others.  It yields 0x00 or 0xFF, the form in which the
// compiler vectorises it best.
unsigned char may_start_clue_word(const unsigned char* at) {
  const bool after_separator = is_separator(at[-1]);
  return static_cast<unsigned char>(
      -(after_separator & (at[0] == 't') & (at[1] == 'h')));
}

constexpr std::int32_t block = 1024;

// Tests positions [from, from + count), count at most a block, 0 < from.
// The cheap test runs over all of them without a branch, so that the compiler
// vectorises it, and leaves a flag for each; only flagged positions get the
// full test.  Reading text[position + 1] is safe below length, where it is
// at most the terminating zero.
UNSHIFT_INLINE_LOOP bool clue_word_in_block(const unsigned char* text,
                                            std::int32_t from,
                                            std::int32_t count,
                                            std::int32_t length) {
  // Zeroed: memchr reads whole vectors, past count, and a memory checker
  // would take the uninitialised rest for a fault.
  unsigned char flags[block] = {};
  unsigned char any = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    flags[i] = may_start_clue_word(text + from + i);
    any |= flags[i];
  }
  if (any == 0) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    const void* flag =
        std::memchr(flags + i, 0xFF, static_cast<std::size_t>(count - i));
    if (flag == nullptr) return false;
    i = static_cast<std::int32_t>(static_cast<const unsigned char*>(flag) -
                                  flags);
    if (word_start(text, from + i) && clue_word_at(text, from + i, length))
      return true;
  }
  return false;
}

}  // namespace

UNSHIFT_VECTOR_CLONES
bool clue_word_starts_between(const unsigned char* text, std::int32_t from,
                              std::int32_t to, std::int32_t length) {
  if (from == 0 && to > 0) {
    if (clue_word_at(text, 0, length)) return true;
    from = 1;
  }
  for (; to - from >= block; from += block)
    if (clue_word_in_block(text, from, block, length)) return true;
  return from < to && clue_word_in_block(text, from, to - from, length);
}

int contains_clue_word(const unsigned char* text, std::int32_t length) {
  return length > 0 && clue_word_starts_between(text, 0, length, length) ? 1
                                                                         : 0;
}
