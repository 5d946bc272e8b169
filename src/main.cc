#include <algorithm>
#include <cstring>

#include "decode.h"
#include "filter.h"
#include "system.h"

namespace {

// Exit statuses.
constexpr int exit_decoded = 0;    // the line was restored and written
constexpr int exit_undecoded = 1;  // no line, or no shift brings a clue word
constexpr int exit_trouble = 2;    // a line too long, a failed read or write

// Lines are limited so that memory stays bounded whatever the input.  Time
// does not: carriage returns count toward no limit, so an endless stream of
// them is read for as long as it lasts, as a filter should.
constexpr std::size_t max_line = 1 << 20;
constexpr const char too_long_message[] = "line longer than 1048576 bytes";
static_assert(max_line == 1048576, "too_long_message names the limit");
static_assert(max_line <= max_filter_capacity);

unsigned char line_buffer[text_buffer_size(max_line)];

// Reports on standard error as one line, with the system's reason if error
// is not 0, and returns status.  If the message cannot be written it is lost,
// and the status stays as it is.
int fail(int status, const char* what, int error = 0) {
  char message[256];
  std::size_t size = 0;
  const auto add = [&](const char* text) {
    const std::size_t room = sizeof message - 1 - size;
    const std::size_t length = std::min(std::strlen(text), room);
    std::copy_n(text, length, message + size);
    size += length;
  };
  add("unshift: ");
  add(what);
  if (error != 0) {
    add(": ");
    add(error_reason(error));
  }
  message[size++] = '\n';
  write_error(message, size);
  return status;
}

// Reports how a run went, and returns its status.
int conclude(const filter_result& result) {
  switch (result.outcome) {
    case filter_outcome::decoded:
      return exit_decoded;
    case filter_outcome::no_clue_word:
      return fail(exit_undecoded, "no clue word at any shift");
    case filter_outcome::no_input:
      return fail(exit_undecoded, "no input");
    case filter_outcome::too_long:
      return fail(exit_trouble, too_long_message);
    case filter_outcome::read_failed:
      return fail(exit_trouble, "read error", result.error);
    case filter_outcome::write_failed:
      return fail(exit_trouble, "write error", result.error);
  }
  return exit_trouble;
}

}  // namespace

int main() {
#if !defined(UNSHIFT_NARROWEST_VECTORS)
  choose_vector_width();
#endif
  use_binary_streams();
  filter_result result =
      run_filter(standard_input, standard_output, line_buffer, max_line);
  if (result.outcome == filter_outcome::decoded)
    result = after_finish(result, finish_output());
  const int status = conclude(result);
  give_back_input(input_to_give_back(result));
  return status;
}
