// Times decode_line on 1 MiB lines beside a pass that only adds one to every
// byte, the least that any pass over the line must do, and beside the passes
// made one by one, with the widest vectors that run here; then decode_line
// with the vectors of each width side by side, on the samples and on English
// lines that it has not just decoded.  Prints the ratios at the end.
//
// With --samples=FOLDER it writes the lines there instead, and those that
// work the text streams, one file each with a line feed after it, for
// benchmark/process.py.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "byte_vector.h"
#include "decode.h"
#include "fastest_reporter.h"
#include "plain_decoder.h"
#include "sample_lines.h"

namespace {

// The decode samples, each with the terminating zero that the decoder
// expects.
std::vector<sample> make_samples() {
  std::vector<sample> samples = decode_samples();
  for (sample& s : samples) s.text.push_back(0);
  return samples;
}

const std::vector<sample>& samples() {
  static const std::vector<sample> made = make_samples();
  return made;
}

line_length length_of(const line& text) {
  return static_cast<line_length>(text.size() - 1);
}

void add_one(unsigned char* text, line_length length) {
  line_length i = 0;
  for (; length - i >= vector_bytes; i += vector_bytes)
    store(text + i, load(text + i) + 1);
  for (; i < length; ++i) ++text[i];
}

const sample& sample_for(const benchmark::State& state) {
  return samples()[static_cast<std::size_t>(state.range(0))];
}

void add_one_pass(benchmark::State& state) {
  line text = sample_for(state).text;
  for ([[maybe_unused]] auto _ : state) {
    add_one(text.data(), length_of(text));
    benchmark::ClobberMemory();
  }
  state.SetLabel(sample_for(state).name);
}

// Times work(text, length), which returns a pass, on a fresh copy of the
// sample's line each time.
template <typename Work>
void on_fresh_copies(benchmark::State& state, Work work) {
  const sample& read = sample_for(state);
  line text = read.text;
  int passes = 0;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    text = read.text;
    state.ResumeTiming();
    passes = work(text.data(), length_of(text));
    benchmark::ClobberMemory();
  }
  state.counters["pass"] = passes;
  state.SetLabel(read.name);
}

template <int (*decode)(unsigned char*, line_length)>
void whole_decode(benchmark::State& state) {
  on_fresh_copies(state, decode);
}

// Only the rendering at the answer, the last scan of decode_line.
void render_answer(benchmark::State& state) {
  line text = sample_for(state).text;
  const int passes = decode_line(text.data(), length_of(text));
  if (passes == 0) {
    state.SkipWithError("no answer, so decode_line renders nothing");
    return;
  }
  on_fresh_copies(state, [passes](unsigned char* at, line_length length) {
    apply_passes(at, length, passes);
    return passes;
  });
}

// decode_line with the vectors of one width, the second argument.
void decode_with_width(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(1));
  if (!vector_width_runs_here(width)) {
    state.SkipWithError("this processor does not run these vectors");
    return;
  }
  use_vector_width(width);
  on_fresh_copies(state, decode_line);
  state.counters["vector bytes"] = vector_width_bytes(width);
  choose_vector_width();
}

// Lines of English unlike each other, which decode_unseen takes in turn:
// enough of them that the processor cannot learn their branches, as it
// learns those of one line decoded over and over, and as a program, which
// decodes its line once, never can.
constexpr int unseen_lines = 16;

const std::vector<line>& unseen_english() {
  static const std::vector<line> made = [] {
    std::vector<line> lines;
    for (int i = 0; i < unseen_lines; ++i) {
      lines.push_back(
          shifted_english(1, english_seed + 1 + static_cast<unsigned>(i)));
      lines.back().push_back(0);
    }
    return lines;
  }();
  return made;
}

// decode_line with the vectors of one width, the argument, on the next of
// the unseen lines each time.
void decode_unseen(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  if (!vector_width_runs_here(width)) {
    state.SkipWithError("this processor does not run these vectors");
    return;
  }
  use_vector_width(width);
  std::size_t next = 0;
  line text;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    text = unseen_english()[next];
    next = (next + 1) % unseen_english().size();
    state.ResumeTiming();
    benchmark::DoNotOptimize(decode_line(text.data(), length_of(text)));
    benchmark::ClobberMemory();
  }
  state.counters["vector bytes"] = vector_width_bytes(width);
  choose_vector_width();
}

BENCHMARK(add_one_pass)->DenseRange(0, 3);
BENCHMARK(render_answer)->DenseRange(0, 3);
BENCHMARK(whole_decode<decode_line>)->DenseRange(0, 3);
BENCHMARK(whole_decode<plain_decode_line>)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(decode_with_width)
    ->ArgsProduct({
        benchmark::CreateDenseRange(0, 3, 1),
        benchmark::CreateDenseRange(0, vector_widths() - 1, 1),
    });
BENCHMARK(decode_unseen)->DenseRange(0, vector_widths() - 1);

void print_ratios(const fastest_reporter& fastest) {
  std::printf("\n%-18s %11s %11s %17s %17s %15s\n", "line", "add one us",
              "decode us", "decode / add one", "render / add one",
              "plain / decode");
  for (std::size_t i = 0; i < samples().size(); ++i) {
    const double floor = fastest.seconds("add_one_pass", i);
    const double fast = fastest.seconds("whole_decode<decode_line>", i);
    const double render = fastest.seconds("render_answer", i);
    const double plain = fastest.seconds("whole_decode<plain_decode_line>", i);
    char rendering[32] = "-";
    if (render > 0)
      std::snprintf(rendering, sizeof rendering, "%.2f", render / floor);
    std::printf("%-18s %11.1f %11.1f %17.2f %17s %15.0f\n", samples()[i].name,
                floor * 1e6, fast * 1e6, fast / floor, rendering, plain / fast);
  }
  std::printf("\n%-18s", "line");
  for (int width = 0; width < vector_widths(); ++width)
    std::printf(" %7d-byte us", vector_width_bytes(width));
  for (int width = 1; width < vector_widths(); ++width)
    std::printf(" %2d / %2d", vector_width_bytes(width), vector_width_bytes(0));
  std::printf("\n");
  for (std::size_t i = 0; i < samples().size(); ++i) {
    const std::string name = "decode_with_width/" + std::to_string(i);
    std::printf("%-18s", samples()[i].name);
    for (int width = 0; width < vector_widths(); ++width)
      std::printf(" %15.1f",
                  fastest.seconds(name, static_cast<std::size_t>(width)) * 1e6);
    for (int width = 1; width < vector_widths(); ++width)
      std::printf(" %7.2f",
                  fastest.seconds(name, static_cast<std::size_t>(width)) /
                      fastest.seconds(name, 0));
    std::printf("\n");
  }
  std::printf("\n%-18s", "unseen english");
  for (int width = 0; width < vector_widths(); ++width)
    std::printf(" %15.1f", fastest.seconds("decode_unseen",
                                           static_cast<std::size_t>(width)) *
                               1e6);
  for (int width = 1; width < vector_widths(); ++width)
    std::printf(" %7.2f", fastest.seconds("decode_unseen",
                                          static_cast<std::size_t>(width)) /
                              fastest.seconds("decode_unseen", 0));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view samples_option = "--samples=";
  if (argc == 2 && std::string_view(argv[1]).starts_with(samples_option))
    return write_samples(argv[1] + samples_option.size());
  choose_vector_width();
  return run_benchmarks(argc, argv, print_ratios);
}
