#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "decode.h"
#include "text_stream.h"

namespace {

// Exit statuses.
constexpr int exit_decoded = 0;    // the line was restored and written
constexpr int exit_undecoded = 1;  // no line, or no shift brings a clue word
constexpr int exit_trouble = 2;    // a line too long, a failed read or write

constexpr std::size_t max_line = 1 << 20;

// Lines are limited so that memory and time stay bounded whatever the input;
// the one byte more is where the reader finds out that a line is too long.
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
  const read_result read =
      read_text_line(standard_input, line_buffer, max_line);
  switch (read.status) {
    case read_status::line:
      break;
    case read_status::no_input:
      return fail(exit_undecoded, "no input");
    case read_status::too_long:
      return fail(exit_trouble, "line longer than 1048576 bytes");
    case read_status::failed:
      return fail(exit_trouble, "read error", read.error);
  }
  // The length is taken once: a byte that a pass turns into zero later stays
  // inside the line, and only shortens what is written.
  const auto length = static_cast<std::int32_t>(
      strnlen(reinterpret_cast<const char*>(line_buffer), read.size));
  if (decode_line(line_buffer, length) == 0)
    return fail(exit_undecoded, "no clue word at any shift");
  if (const int error = write_text_line(standard_output, line_buffer, length))
    return fail(exit_trouble, "write error", error);
  if (close(STDOUT_FILENO) != 0)
    return fail(exit_trouble, "write error", errno);
  return exit_decoded;
}
