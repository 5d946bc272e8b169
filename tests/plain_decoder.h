#ifndef UNSHIFT_TESTS_PLAIN_DECODER_H
#define UNSHIFT_TESTS_PLAIN_DECODER_H

#include <cstdint>

// The decoder written the plainest way, one byte at a time, as a yardstick:
// tests compare the real one against it, benchmarks time both.

void plain_shift_line(unsigned char* line, std::int32_t length);
int plain_contains_clue_word(const unsigned char* text, std::int32_t length);

// Passes until a clue word shows, at most 26 for a line of lower-case letters
// and separators and 190 for any other; returns the passes made, or 0.
int plain_decode_line(unsigned char* line, std::int32_t length);

#endif
