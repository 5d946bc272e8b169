#ifndef UNSHIFT_FILTER_H
#define UNSHIFT_FILTER_H

#include <cstddef>
#include <limits>

#include "decode.h"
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
  // The bytes read from in after the end of the line, where one was read
  // (for every outcome but too_long and read_failed), and 0 otherwise.
  std::size_t read_past;
};

// The most that a line's length can hold bounds the capacity of a line.
inline constexpr std::size_t max_filter_capacity =
    std::numeric_limits<line_length>::max();

// The whole job: reads one line of text from in, shifts it pass by pass until
// it holds a clue word, and writes it to out as text.  line is where the line
// is kept, with room for text_buffer_size(capacity) bytes; capacity is at
// most max_filter_capacity.
filter_result run_filter(byte_source in, byte_sink out, unsigned char* line,
                         std::size_t capacity);

// The run as it ends once its output is finished (finish_output):
// finish_error is 0 or the errno of finishing it, as of a last write, whose
// failure fails a decoded run.
filter_result after_finish(filter_result result, int finish_error);

// The bytes that the next reader of the input should get back after a run:
// those read past the line, when the line was used, decoded or not.  A run
// in trouble (a line too long, a failed read or write) gives back nothing and
// leaves the input where reading stopped.
std::size_t input_to_give_back(const filter_result& result);

#endif
