// Runs the whole filter, from raw input bytes to output bytes and outcome,
// on whatever the fuzzer makes, and checks what must hold for any input
// against the plain rendering of the passes.
//
// The first input byte says how the rest arrives: whole, or in pieces of
// that many bytes (modulo 17).  The line may hold at most `capacity` bytes,
// few enough that long lines come often.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter.h"
#include "memory_streams.h"
#include "plain_decoder.h"

namespace {

constexpr std::size_t capacity = 256;

void check(bool holds) {
  if (!holds) std::abort();
}

struct text_line {
  std::string bytes;
  bool ended_by_line_feed = false;
};

// The line as the text-stream rules read it.
text_line line_as_read(const std::string& input) {
  text_line line;
  for (const char c : input) {
    if (c == '\r') continue;
    if (c == '\x1a') break;
    if (c == '\n') {
      line.ended_by_line_feed = true;
      break;
    }
    line.bytes += c;
  }
  return line;
}

std::string as_written(const std::vector<unsigned char>& line) {
  std::string text;
  for (const unsigned char c : line) {
    if (c == 0) break;
    if (c == '\n') text += '\r';
    text += static_cast<char>(c);
  }
  return text + "\r\n";
}

bool lower_and_separators(const std::string& text) {
  return std::ranges::all_of(text, [](char c) {
    return c == ' ' || c == '.' || (c >= 'a' && c <= 'z');
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 17;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  memory_source in;
  for (std::size_t at = 0; at < input.size();
       at += piece == 0 ? input.size() : piece)
    in.pieces.push_back(input.substr(at, piece == 0 ? input.size() : piece));
  memory_sink out;
  // Exactly the room promised, so that the address sanitizer sees any overrun.
  std::vector<unsigned char> buffer(capacity + 1);
  const filter_result result =
      run_filter(in.source(), out.sink(), buffer.data(), capacity);

  const text_line read = line_as_read(input);
  if (result.outcome == filter_outcome::no_input) {
    check(read.bytes.empty() && !read.ended_by_line_feed);
    check(out.taken.empty());
    return 0;
  }
  if (result.outcome == filter_outcome::too_long) {
    check(read.bytes.size() > capacity);
    check(out.taken.empty());
    return 0;
  }
  check(read.bytes.size() <= capacity);
  check(result.outcome == filter_outcome::decoded ||
        result.outcome == filter_outcome::no_clue_word);

  const auto length =
      static_cast<std::int32_t>(strnlen(read.bytes.c_str(), read.bytes.size()));
  std::vector<unsigned char> line(read.bytes.begin(),
                                  read.bytes.begin() + length);
  line.push_back(0);
  if (result.outcome == filter_outcome::no_clue_word) {
    check(out.taken.empty());
    for (int pass = 1; pass <= 190; ++pass) {
      plain_shift_line(line.data(), length);
      check(plain_contains_clue_word(line.data(), length) == 0);
    }
    return 0;
  }

  // Decoded: the line after some pass, the first to bring a clue word over
  // the whole length, is written up to its first zero byte.
  check(result.passes >= 1 && result.passes <= 190);
  if (lower_and_separators(read.bytes)) check(result.passes <= 26);
  for (int pass = 1; pass <= result.passes; ++pass) {
    plain_shift_line(line.data(), length);
    check(plain_contains_clue_word(line.data(), length) ==
          (pass == result.passes ? 1 : 0));
  }
  check(out.taken == as_written(line));
  return 0;
}
