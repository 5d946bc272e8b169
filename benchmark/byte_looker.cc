// Reads all of standard input in large blocks, looks for a line feed in each
// with the C library's memchr, and writes it back: the least that any filter
// which looks at its bytes can cost, for benchmark/process.py.

#include <cstring>

#include "system.h"

namespace {

unsigned char block[std::size_t{1} << 20];

}  // namespace

int main() {
  for (;;) {
    const long count = read_input(block, sizeof block);
    if (count <= 0) return count == 0 ? 0 : 2;
    // What memchr found must be used, or the call could be left out.
    if (std::memchr(block, '\n', static_cast<std::size_t>(count)) == block)
      block[0] = '\n';
    for (long done = 0; done < count;) {
      const long written =
          write_output(block + done, static_cast<std::size_t>(count - done));
      if (written <= 0) return 2;
      done += written;
    }
  }
}
