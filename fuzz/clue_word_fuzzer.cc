// Throws arbitrary texts and lengths at the detector.  The first four input
// bytes give the length, which may be zero or negative and is brought within
// the text's size; the text is copied into a buffer of exactly the length and
// its terminating zero, so that the address sanitizer sees any read past it.
// The answer must be the plain walk's.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clue_word.h"
#include "plain_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < sizeof(std::int32_t)) return 0;
  std::int32_t length;
  std::memcpy(&length, data, sizeof length);
  const std::uint8_t* text = data + sizeof length;
  const auto available = static_cast<std::int64_t>(size - sizeof length);
  if (length > available)
    length = static_cast<std::int32_t>(length % (available + 1));

  const std::size_t stored = length > 0 ? static_cast<std::size_t>(length) : 0;
  std::vector<unsigned char> buffer(text, text + stored);
  buffer.push_back(0);
  if (contains_clue_word(buffer.data(), length) !=
      plain_contains_clue_word(buffer.data(), length))
    std::abort();
  return 0;
}
