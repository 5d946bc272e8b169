#include "filter.h"

#include <cstdint>
#include <cstring>

#include "decode.h"

filter_result run_filter(byte_source in, byte_sink out, unsigned char* line,
                         std::size_t capacity) {
  const read_result read = read_text_line(in, line, capacity);
  switch (read.status) {
    case read_status::line:
      break;
    case read_status::no_input:
      return {filter_outcome::no_input, 0, 0};
    case read_status::too_long:
      return {filter_outcome::too_long, 0, 0};
    case read_status::failed:
      return {filter_outcome::read_failed, read.error, 0};
  }
  // The length is taken once: a byte that a pass turns into zero later stays
  // inside the line, and only shortens what is written.
  const auto length = static_cast<std::int32_t>(
      strnlen(reinterpret_cast<const char*>(line), read.size));
  const int passes = decode_line(line, length);
  if (passes == 0) return {filter_outcome::no_clue_word, 0, 0};
  if (const int error =
          write_text_line(out, line, static_cast<std::size_t>(length)))
    return {filter_outcome::write_failed, error, passes};
  return {filter_outcome::decoded, 0, passes};
}
