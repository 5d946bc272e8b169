// Times read_text_line and write_text_line on 1 MiB lines held in memory,
// with and without carriage returns and line feeds, beside memcpy of the
// same bytes, which any source or sink does at least, with the vectors that
// unshift chooses; prints the ratios at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "decode.h"
#include "fastest_reporter.h"
#include "sample_lines.h"
#include "text_stream.h"

namespace {

constexpr std::size_t capacity = std::size_t{1} << 20;

// A line feed in place of about one byte in three, at random.
line many_feeds(line text) {
  std::minstd_rand random(43);
  for (unsigned char& byte : text)
    if (random() % 3 == 0) byte = '\n';
  return text;
}

// The first two are read, as they stand, the others written.
std::vector<sample> make_cases() {
  const line english = decode_samples().back().text;
  const std::vector<sample> streams = stream_samples();
  line returns = streams[0].text;
  line feeds = streams[1].text;
  std::replace(feeds.begin(), feeds.end(), '\t', '\n');
  returns.push_back('\n');
  line read_english = english;
  read_english.push_back('\n');
  return {{"read english", read_english},
          {"read with returns", returns},
          {"write english", english},
          {"write with feeds", feeds},
          {"write all feeds", line(english.size(), '\n')},
          {"write many feeds", many_feeds(english)}};
}

const std::vector<sample>& cases() {
  static const std::vector<sample> made = make_cases();
  return made;
}

const sample& case_for(const benchmark::State& state) {
  return cases()[static_cast<std::size_t>(state.range(0))];
}

// A source that hands out its bytes as a file would, copied.
struct copying_source {
  const line* bytes;
  std::size_t offset;

  static std::ptrdiff_t read(void* context, unsigned char* buffer,
                             std::size_t size) {
    auto& self = *static_cast<copying_source*>(context);
    const std::size_t count = std::min(size, self.bytes->size() - self.offset);
    std::memcpy(buffer, self.bytes->data() + self.offset, count);
    self.offset += count;
    return static_cast<std::ptrdiff_t>(count);
  }
};

// A sink that takes what it is given as a pipe would, copied.
struct copying_sink {
  std::vector<unsigned char> taken;
  std::size_t used;

  static std::ptrdiff_t write(void* context, const unsigned char* data,
                              std::size_t size) {
    auto& self = *static_cast<copying_sink*>(context);
    std::memcpy(self.taken.data() + self.used, data, size);
    self.used += size;
    return static_cast<std::ptrdiff_t>(size);
  }
};

void copy_floor(benchmark::State& state) {
  const line& bytes = case_for(state).text;
  std::vector<unsigned char> copy(bytes.size());
  for ([[maybe_unused]] auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  state.SetLabel(case_for(state).name);
}

void read_line(benchmark::State& state) {
  const sample& read = case_for(state);
  std::vector<unsigned char> buffer(text_buffer_size(capacity));
  for ([[maybe_unused]] auto _ : state) {
    copying_source source{&read.text, 0};
    const read_result result = read_text_line({copying_source::read, &source},
                                              buffer.data(), capacity);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  state.SetLabel(read.name);
}

void write_line(benchmark::State& state) {
  const sample& written = case_for(state);
  // With the room after the line that write_text_line takes.
  std::vector<unsigned char> text(written.text);
  text.resize(written.text.size() + 2);
  copying_sink sink{std::vector<unsigned char>(2 * text.size()), 0};
  for ([[maybe_unused]] auto _ : state) {
    sink.used = 0;
    benchmark::DoNotOptimize(write_text_line({copying_sink::write, &sink},
                                             text.data(), written.text.size()));
    benchmark::ClobberMemory();
  }
  state.SetLabel(written.name);
}

BENCHMARK(copy_floor)->DenseRange(0, 5);
BENCHMARK(read_line)->DenseRange(0, 1);
BENCHMARK(write_line)->DenseRange(2, 5);

void print_ratios(const fastest_reporter& fastest) {
  std::printf("\n%-18s %10s %16s %19s\n", "case", "memcpy us", "text stream us",
              "text stream / copy");
  for (std::size_t i = 0; i < cases().size(); ++i) {
    const double floor = fastest.seconds("copy_floor", i);
    const double stream = std::max(fastest.seconds("read_line", i),
                                   fastest.seconds("write_line", i));
    std::printf("%-18s %10.1f %16.1f %19.2f\n", cases()[i].name, floor * 1e6,
                stream * 1e6, stream / floor);
  }
}

}  // namespace

int main(int argc, char** argv) {
  choose_vector_width();
  return run_benchmarks(argc, argv, print_ratios);
}
