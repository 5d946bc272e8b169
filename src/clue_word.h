#ifndef UNSHIFT_CLUE_WORD_H
#define UNSHIFT_CLUE_WORD_H

#include <cstdint>

// Spaces and periods end words, and shift passes leave them as they are.
inline bool is_separator(unsigned char byte) {
  return (byte == ' ') | (byte == '.');
}

// The words that mark a decoded line, each with the separator that must
// follow it.  A match needs every byte, separator included.
inline constexpr const char* clue_words[] = {"this ", "that ", "the ",
                                             "this.", "that.", "the."};

// Answers 1 if a clue word stands at a word start of text[0, length), else 0.
//
// Position 0 is a word start.  After a word, a run of separators makes the
// next position a word start when the run's length is odd and passes over it
// when it is even; at the start of the line it is the other way round.  That
// is what a walk gives that goes from each word start to the next separator
// and starts again just past it, the byte at a word start never being taken
// for a separator.
//
// text[length] must be zero; bytes before it may be zero too and are then
// ordinary non-separators.  A length of 0 or less answers 0.
int contains_clue_word(const unsigned char* text, std::int32_t length);

// The longest clue word, separator included.
inline constexpr std::int32_t longest_clue_word = 5;

// Whether a clue word stands at a word start in [from, to), for
// 0 <= from <= to <= length.  Only the bytes before
// min(to + longest_clue_word, length) are read, so a caller that is still
// changing the line further on may test the part that is done.
bool clue_word_starts_between(const unsigned char* text, std::int32_t from,
                              std::int32_t to, std::int32_t length);

#endif
