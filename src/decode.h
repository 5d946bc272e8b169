#ifndef UNSHIFT_DECODE_H
#define UNSHIFT_DECODE_H

#include "clue_word.h"

// One shift pass over line[0, length), in place: separators stay, every other
// byte goes up by one modulo 256, and 'z' wraps to 'a'.
void shift_line(unsigned char* line, line_length length);

// The course of one byte over passes.  Every byte ends as a lower-case letter
// or as a separator and stays one.  The bytes '/' to 'z' are bound for the
// letters: they climb to 'a' and then follow the alphabet round.  All others
// are bound for a separator: '!' to '.' climb to the period, the rest to the
// space, 0x7B to 0xFF through 0x00.  Until then a byte is neither.

inline bool bound_for_letters(unsigned char byte) {
  return static_cast<unsigned char>(byte - '/') <= 'z' - '/';
}

// For a byte bound for the letters: the first pass after which it is one.
inline int letter_from(unsigned char byte) {
  return byte < 'a' ? 'a' - byte : 0;
}

// For a byte bound for the letters: after `passes` passes, no fewer than
// letter_from(byte), the letter's place in the alphabet, 0 for 'a'.
inline int place_after(unsigned char byte, int passes) {
  constexpr int letters = 26;
  return (byte - 'a' + passes + 2 * letters) % letters;
}

// For a byte bound for a separator: the separator it becomes.
inline unsigned char separator_to(unsigned char byte) {
  return byte >= '!' && byte <= '.' ? '.' : ' ';
}

// For a byte bound for a separator: the first pass after which it is one.
inline int separator_from(unsigned char byte) {
  return static_cast<unsigned char>(separator_to(byte) - byte);
}

// Leaves line[0, length) as `passes` shift passes would, 0 <= passes <= 255,
// in one go.
void apply_passes(unsigned char* line, line_length length, int passes);

// The first pass that could bring a clue word is at most this one: after pass
// 165 every byte is a letter or a separator, and the states from there on
// repeat every 26 passes.
inline constexpr int last_pass = 190;

// The widths of vectors that the decoder is built for here, 0 the
// narrowest: 16 bytes on every target, and on x86-64 32 bytes as well, for
// processors with AVX2.  Each width decodes every line alike.
int vector_widths();
int vector_width_bytes(int width);
bool vector_width_runs_here(int width);

// Decodes from here on with the vectors of `width`, which must run here, and
// sets the text streams' ways of moving bytes to those of that width.  Until
// a width is chosen, the decoder and the text streams take the narrowest.
void use_vector_width(int width);

// Decodes from here on with the widest vectors that run here: once, at
// start-up.
void choose_vector_width();

// Leaves the line as the first pass after which a clue word stands at a word
// start would leave it, and returns the number of that pass, or returns 0
// and leaves the line as it is if no pass ever brings one.
// line[length] must be zero.
int decode_line(unsigned char* line, line_length length);

#endif
