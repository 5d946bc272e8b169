// Reads all of standard input in large blocks and writes it back without
// looking at a byte: the least that any filter of a long line can cost, for
// benchmark/process.py to measure unshift and echo_line against.

#include "system.h"

namespace {

unsigned char block[std::size_t{1} << 20];

}  // namespace

int main() {
  for (;;) {
    const long count = read_input(block, sizeof block);
    if (count <= 0) return count == 0 ? 0 : 2;
    for (long done = 0; done < count;) {
      const long written =
          write_output(block + done, static_cast<std::size_t>(count - done));
      if (written <= 0) return 2;
      done += written;
    }
  }
}
