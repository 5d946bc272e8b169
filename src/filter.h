#ifndef UNSHIFT_FILTER_H
#define UNSHIFT_FILTER_H

#include <cstddef>

#include "text_stream.h"

enum class filter_outcome {
  decoded,       // the decoded line was written
  no_clue_word,  // no pass brings a clue word; nothing was written
  no_input,      // the input ended before a line; nothing was written
  too_long,      // the line is longer than the capacity; nothing was written
  read_failed,   // error holds errno; nothing was written
  write_failed,  // error holds errno; part of the line may have been written
};

struct filter_result {
  filter_outcome outcome;
  int error;
  int passes;  // the passes made, for a decoded line
  // For decoded, no_clue_word and no_input: the bytes read from in after
  // the end of the line, which the next reader of the input should get.
  std::size_t unused_input;
};

// The whole job: reads one line of text from in, shifts it pass by pass until
// it holds a clue word, and writes it to out as text.  line is where the line
// is kept, with room for text_buffer_size(capacity) bytes; capacity is at
// most INT32_MAX, since line lengths are signed 32-bit.
filter_result run_filter(byte_source in, byte_sink out, unsigned char* line,
                         std::size_t capacity);

#endif
