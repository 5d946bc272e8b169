#ifndef UNSHIFT_CLUE_WORD_H
#define UNSHIFT_CLUE_WORD_H

#include <cstdint>

// The length of a line, and so the most that one can hold.
using line_length = std::int32_t;

// Spaces and periods end words, and shift passes leave them as they are.
constexpr bool is_separator(unsigned char byte) {
  return byte == ' ' || byte == '.';
}

// The words that mark a decoded line, each with the separator that must
// follow it.  A match needs every byte, separator included.  The decoder
// (decode.cc) works its screen out from this list, and fails to compile
// where a change to it no longer fits the screen's shape.
inline constexpr const char* clue_words[] = {"this ", "that ", "the ",
                                             "this.", "that.", "the."};

// Answers 1 if a clue word stands at a word start of text[0, length), else 0.
//
// The word starts are where a walk stops that begins at position 0, goes on
// to the next separator after a word start and stops again just past it.  The
// byte at a word start is never itself taken for a separator, so after a run
// of separators the next word is tested when the run is odd and passed over
// when it is even; at the start of the line it is the other way round.
//
// text[length] must be zero; bytes before it may be zero too and are then
// ordinary non-separators.  A length of 0 or less answers 0.
int contains_clue_word(const unsigned char* text, line_length length);

#endif
