// Decodes whatever the fuzzer makes, taken as the line, with the vectors of
// each width that runs here, and holds the answer and the line left behind
// to the passes made one by one.  The line is
// copied into a buffer of exactly its length and the terminating zero, so
// that the address sanitizer sees any read past it.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decode.h"
#include "plain_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::vector<unsigned char> line(data, data + size);
  line.push_back(0);
  std::vector<unsigned char> plain = line;
  const auto length = static_cast<line_length>(size);
  const int plain_passes = plain_decode_line(plain.data(), length);
  for (int width = 0; width < vector_widths(); ++width) {
    if (!vector_width_runs_here(width)) continue;
    use_vector_width(width);
    std::vector<unsigned char> fast = line;
    const int passes = decode_line(fast.data(), length);
    if (passes != plain_passes) std::abort();
    // Without an answer the plain passes have moved the line on.
    if (passes != 0 && fast != plain) std::abort();
    if (passes == 0 && fast != line) std::abort();
  }
  return 0;
}
