// Runs the whole filter, from raw input bytes to output bytes and outcome,
// on whatever the fuzzer makes, and checks what must hold for any input
// against the text-stream rules and the plain rendering of the passes.
//
// The first two input bytes say how the streams behave; the rest is the
// input.  First byte: the input arrives in pieces of its low four bits in
// bytes (0: whole), and with the high bit set a read fails once it is all
// read.  Second byte: its low three bits, if not 0, are the most bytes a
// write takes; with the high bit set writing fails once four times bits 3 to
// 6 bytes are written.  The line may hold at most `capacity` bytes, few
// enough that long lines come often.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clue_word.h"
#include "decode.h"
#include "filter.h"
#include "memory_streams.h"

namespace {

constexpr std::size_t capacity = 256;

void check(bool holds) {
  if (!holds) std::abort();
}

// What the text-stream rules make of the input.
struct reading {
  filter_outcome outcome;  // decoded stands for "a line"
  std::string line;
};

reading read_as_text(const std::string& input, bool read_fails) {
  std::string line;
  bool ctrl_z = false;
  for (const char c : input) {
    if (c == '\r') continue;
    if (c == '\n') return {filter_outcome::decoded, line};
    ctrl_z = c == '\x1a';
    if (ctrl_z) break;
    line += c;
    if (line.size() > capacity) return {filter_outcome::too_long, ""};
  }
  // Input that runs out without a Ctrl-Z is read on into the failure.
  if (!ctrl_z && read_fails) return {filter_outcome::read_failed, ""};
  if (line.empty()) return {filter_outcome::no_input, ""};
  return {filter_outcome::decoded, line};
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

// The filter decodes with the vectors that the program would choose here;
// decode_fuzzer holds every width to the plain passes.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  choose_vector_width();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0] & 0x0F;
  const bool read_fails = (data[0] & 0x80) != 0;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

  memory_source in;
  const std::size_t step = piece == 0 ? input.size() : piece;
  for (std::size_t at = 0; at < input.size(); at += step)
    in.pieces.push_back(input.substr(at, step));
  if (read_fails) in.error = EIO;
  memory_sink out;
  if ((data[1] & 0x07) != 0) out.most = data[1] & 0x07;
  if ((data[1] & 0x80) != 0) {
    out.room = std::size_t{4} * ((data[1] >> 3) & 0x0F);
    out.error = ENOSPC;
  }
  // Exactly the room promised, so that the address sanitizer sees any overrun.
  std::vector<unsigned char> buffer(text_buffer_size(capacity));
  const filter_result result =
      run_filter(in.source(), out.sink(), buffer.data(), capacity);

  // Once a line was read, what was read after the line feed or Ctrl-Z that
  // ended it is counted, for the next reader; a line used, decoded or not,
  // gives it back, and a run in trouble nothing.
  const bool line_read = result.outcome != filter_outcome::too_long &&
                         result.outcome != filter_outcome::read_failed;
  const bool line_used =
      line_read && result.outcome != filter_outcome::write_failed;
  const std::size_t line_end = input.find_first_of("\n\x1a");
  const std::size_t line_bytes =
      line_end == std::string::npos ? input.size() : line_end + 1;
  check(result.read_past == (line_read ? in.consumed - line_bytes : 0));
  check(input_to_give_back(result) == (line_used ? result.read_past : 0));

  const reading read = read_as_text(input, read_fails);
  if (read.outcome != filter_outcome::decoded) {
    check(result.outcome == read.outcome);
    check(out.taken.empty());
    return 0;
  }

  const auto length = static_cast<line_length>(
      std::min(read.line.find('\0'), read.line.size()));
  std::vector<unsigned char> line(read.line.begin(),
                                  read.line.begin() + length);
  line.push_back(0);
  if (result.outcome == filter_outcome::no_clue_word) {
    check(out.taken.empty());
    for (int pass = 1; pass <= last_pass; ++pass) {
      shift_line(line.data(), length);
      check(contains_clue_word(line.data(), length) == 0);
    }
    return 0;
  }

  // The line after some pass, the first to bring a clue word over the whole
  // length, is written up to its first zero byte, or as much of it as the
  // output takes before it fails.
  check(result.passes >= 1 && result.passes <= last_pass);
  if (lower_and_separators(read.line)) check(result.passes <= 26);
  for (int pass = 1; pass <= result.passes; ++pass) {
    shift_line(line.data(), length);
    check(contains_clue_word(line.data(), length) ==
          (pass == result.passes ? 1 : 0));
  }
  const std::string written = as_written(line);
  if (written.size() > out.room) {
    check(result.outcome == filter_outcome::write_failed);
    check(result.error == ENOSPC);
    check(out.taken == written.substr(0, out.room));
  } else {
    check(result.outcome == filter_outcome::decoded);
    check(out.taken == written);
  }
  return 0;
}
