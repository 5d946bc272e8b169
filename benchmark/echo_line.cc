// Reads one line of text and writes it back, through the same text-stream
// layer as unshift, at the width it chooses, and with the same buffer: what a
// run of unshift costs without the decoding, for benchmark/process.py.

#include "decode.h"
#include "text_stream.h"

namespace {

constexpr std::size_t max_line = 1 << 20;
unsigned char line_buffer[text_buffer_size(max_line)];

}  // namespace

int main() {
  choose_vector_width();
  const read_result read =
      read_text_line(standard_input, line_buffer, max_line);
  if (read.status != read_status::line) return 1;
  return write_text_line(standard_output, line_buffer, read.size) == 0 ? 0 : 2;
}
