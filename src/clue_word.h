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
// Word starts are position 0 and the position after each separator at which
// the walk's forward search stops; the byte at a word start is never itself
// taken as a separator, so after a run of separators the next word is tested
// only when the run's length is odd (at the start of the line: even).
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
