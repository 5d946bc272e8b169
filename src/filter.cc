#include "filter.h"

#include <cstring>

filter_result run_filter(byte_source in, byte_sink out, unsigned char* line,
                         std::size_t capacity) {
  const read_result read = read_text_line(in, line, capacity);
  switch (read.status) {
    case read_status::line:
      break;
    case read_status::no_input:
      return {filter_outcome::no_input, 0, 0, read.read_past};
    case read_status::too_long:
      return {filter_outcome::too_long, 0, 0, 0};
    case read_status::failed:
      return {filter_outcome::read_failed, read.error, 0, 0};
  }
  // The length, up to the first zero byte, is taken once: a byte that a pass
  // turns into zero later stays inside the line, and only shortens what is
  // written.  line[read.size] is the zero stored after the line, and
  // read.size is at most capacity, at most max_filter_capacity, which keeps
  // the length exact.
  const auto length = static_cast<line_length>(
      static_cast<const unsigned char*>(std::memchr(line, 0, read.size + 1)) -
      line);
  const int passes = decode_line(line, length);
  if (passes == 0) return {filter_outcome::no_clue_word, 0, 0, read.read_past};
  if (const int error =
          write_text_line(out, line, static_cast<std::size_t>(length)))
    return {filter_outcome::write_failed, error, passes, read.read_past};
  return {filter_outcome::decoded, 0, passes, read.read_past};
}

filter_result after_finish(filter_result result, int finish_error) {
  if (result.outcome == filter_outcome::decoded && finish_error != 0) {
    result.outcome = filter_outcome::write_failed;
    result.error = finish_error;
  }
  return result;
}

std::size_t input_to_give_back(const filter_result& result) {
  switch (result.outcome) {
    case filter_outcome::decoded:
    case filter_outcome::no_clue_word:
    case filter_outcome::no_input:
      return result.read_past;
    case filter_outcome::too_long:
    case filter_outcome::read_failed:
    case filter_outcome::write_failed:
      break;
  }
  return 0;
}
