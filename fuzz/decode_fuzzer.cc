// Decodes whatever the fuzzer makes, taken as the line, and holds the answer
// and the line left behind to the passes made one by one.  The line is
// copied into a buffer of exactly its length and the terminating zero, so
// that the address sanitizer sees any read past it.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decode.h"
#include "plain_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::vector<unsigned char> fast(data, data + size);
  fast.push_back(0);
  std::vector<unsigned char> plain = fast;
  const auto length = static_cast<line_length>(size);
  const int passes = decode_line(fast.data(), length);
  if (passes != plain_decode_line(plain.data(), length)) std::abort();
  // Without an answer the plain passes have moved the line on.
  if (passes != 0 && fast != plain) std::abort();
  if (passes == 0 && !std::equal(fast.begin(), fast.end() - 1, data))
    std::abort();
  return 0;
}
