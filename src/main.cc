#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "filter.h"

namespace {

// Exit statuses.
constexpr int exit_decoded = 0;    // the line was restored and written
constexpr int exit_undecoded = 1;  // no line, or no shift brings a clue word
constexpr int exit_trouble = 2;    // a line too long, a failed read or write

// Lines are limited so that memory and time stay bounded whatever the input.
constexpr std::size_t max_line = 1 << 20;
constexpr const char too_long_message[] = "line longer than 1048576 bytes";
static_assert(max_line == 1048576, "too_long_message names the limit");

// The one byte more is where the reader finds out that a line is too long.
unsigned char line_buffer[max_line + 1];

// Reports on standard error as one line, with the system's reason if error
// is not 0, and returns status.  There is nobody left to tell if this write
// fails.
int fail(int status, const char* what, int error = 0) {
  char prefix[] = "unshift: ";
  char colon[] = ": ";
  char newline[] = "\n";
  char* reason = error != 0 ? std::strerror(error) : nullptr;
  iovec parts[] = {
      {prefix, sizeof prefix - 1},
      {const_cast<char*>(what), std::strlen(what)},
      {colon, reason != nullptr ? sizeof colon - 1 : 0},
      {reason, reason != nullptr ? std::strlen(reason) : 0},
      {newline, 1},
  };
  (void)!writev(STDERR_FILENO, parts, sizeof parts / sizeof parts[0]);
  return status;
}

}  // namespace

int main() {
  const filter_result result =
      run_filter(standard_input, standard_output, line_buffer, max_line);
  switch (result.outcome) {
    case filter_outcome::decoded:
      // Closing is the last chance to hear of a write that failed late.
      if (close(STDOUT_FILENO) != 0)
        return fail(exit_trouble, "write error", errno);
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
