#ifndef UNSHIFT_TESTS_PLAIN_DECODER_H
#define UNSHIFT_TESTS_PLAIN_DECODER_H

#include "clue_word.h"

// The decoder as the rules state it: shift_line and contains_clue_word, pass
// after pass, at most 26 passes for a line of lower-case letters and
// separators and 190 for any other.  Returns the passes made, or 0.  Tests
// and fuzz targets hold decode_line to it; the benchmark times both.
int plain_decode_line(unsigned char* line, line_length length);

#endif
