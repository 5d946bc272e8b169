#ifndef UNSHIFT_DECODE_H
#define UNSHIFT_DECODE_H

#include <cstdint>

// One shift pass over line[0, length), in place: separators stay, every other
// byte goes up by one modulo 256, and 'z' wraps to 'a'.  Bytes outside the
// lower-case letters thus climb until they become a letter or a separator:
// 0x7B to 0xFF pass through 0x00 on their way to a space.
void shift_line(unsigned char* line, std::int32_t length);

// The number of passes that reach every state the line will ever take.
// Once each byte is a lower-case letter or a separator, the line repeats
// every 26 passes; a byte needs at most 165 passes to get there ('{'), so the
// bound is never above 190, and it is 26 for a line of letters and
// separators, the last of which restores the line as read.
int pass_bound(const unsigned char* line, std::int32_t length);

// Shifts the line pass by pass until it holds a clue word at a word start and
// returns the number of passes made, or 0 if no pass up to the bound brings
// one.  line[length] must be zero.
int decode_line(unsigned char* line, std::int32_t length);

#endif
