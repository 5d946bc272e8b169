/*
 * Searches by brute force in the caller's buffer, which is left holding the last pass's text.
 */
#include "plain_decoder.h"

#include "clue_word.h"
#include "decode.h"

int plain_decode_line(unsigned char* line, line_length length) {
  int passes = 26;
  for (line_length i = 0; i < length; ++i)
    if (!is_separator(line[i]) && (line[i] < 'a' || line[i] > 'z'))
      passes = last_pass;
  for (int pass = 1; pass <= passes; ++pass) {
    // Shifting precedes the test, so a clue word already in the input does not end the search
    // unshifted.
    shift_line(line, length);
    if (contains_clue_word(line, length) != 0) return pass;
  }
  return 0;
}
