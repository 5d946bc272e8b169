// Times decode_line on the decode benchmark's lines, the fastest of a few
// runs each, for targets that Google Benchmark is not built for: a cross
// build run under an emulator.  Prints one line per sample: its name, the
// pass found, and the microseconds that decoding took.

#include <chrono>
#include <cstdio>
#include <vector>

#include "decode.h"
#include "sample_lines.h"

int main() {
  constexpr int runs = 5;
  for (const sample& read : decode_samples()) {
    line text = read.text;
    text.push_back(0);
    const auto length = static_cast<line_length>(read.text.size());
    double fastest = 0;
    int pass = 0;
    for (int run = 0; run < runs; ++run) {
      line copy = text;
      const auto start = std::chrono::steady_clock::now();
      pass = decode_line(copy.data(), length);
      const std::chrono::duration<double, std::micro> took =
          std::chrono::steady_clock::now() - start;
      if (run == 0 || took.count() < fastest) fastest = took.count();
    }
    std::printf("%-18s pass %3d %12.0f us\n", read.name, pass, fastest);
  }
  return 0;
}
