// Times the shift pass, the detector walk and the whole decode beside a plain
// byte-at-a-time rendering of the same work, and prints how many times faster
// each is than its plain twin.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "clue_word.h"
#include "decode.h"
#include "plain_decoder.h"
#include "vector_clones.h"

namespace {

constexpr std::size_t mebibyte = 1 << 20;

using line = std::vector<unsigned char>;

// Words of `least` to `least` + 5 letters from `alphabet`, a space after
// each, cut to size bytes and followed by the terminating zero.
line words(std::size_t size, int least, std::string_view alphabet,
           unsigned seed) {
  std::mt19937 random(seed);
  line text;
  while (text.size() < size) {
    const int letters = least + static_cast<int>(random() % 6);
    for (int i = 0; i < letters; ++i)
      text.push_back(alphabet[random() % alphabet.size()]);
    text.push_back(' ');
  }
  text.resize(size);
  text.push_back(0);
  return text;
}

// A '{' and lower-case consonants: no separator until the '{' becomes a space
// in pass 165, and never a clue word, so decoding makes all 190 passes.
line brace_and_consonants(std::size_t size) {
  static const char consonants[] = "bcdfghjklmnpqrstvwxz";
  std::mt19937 random(7);
  line text{'{'};
  while (text.size() < size) text.push_back(consonants[random() % 20]);
  text.push_back(0);
  return text;
}

std::int32_t length_of(const line& text) {
  return static_cast<std::int32_t>(text.size() - 1);
}

// The first two hold no 't', so a detector walks them to the end.
const line& sample(int which) {
  static constexpr std::string_view no_t = "abcdefghijklmnopqrsuvwxyz";
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  static const line samples[] = {
      words(83, 1, no_t, 1), words(mebibyte, 1, no_t, 2),
      brace_and_consonants(mebibyte), words(mebibyte, 5, letters, 3)};
  return samples[which];
}

const char* const sample_names[] = {"83 B short words", "1 MiB short words",
                                    "1 MiB '{' consonants", "1 MiB long words"};

template <void (*shift)(unsigned char*, std::int32_t)>
void shift_pass(benchmark::State& state) {
  line text = sample(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    shift(text.data(), length_of(text));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * length_of(text));
  state.SetLabel(sample_names[state.range(0)]);
}

template <int (*detect)(const unsigned char*, std::int32_t)>
void detector_walk(benchmark::State& state) {
  const line& text = sample(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(detect(text.data(), length_of(text)));
  state.SetBytesProcessed(state.iterations() * length_of(text));
  state.SetLabel(sample_names[state.range(0)]);
}

// The least that any pass must do: read every byte and write it back
// changed.  Its time is the floor that a shift pass can approach.
UNSHIFT_VECTOR_CLONES
void add_one(unsigned char* line, std::int32_t length) {
  constexpr std::int32_t block = 64;
  std::int32_t i = 0;
  for (; length - i >= block; i += block)
    for (std::int32_t j = 0; j < block; ++j) ++line[i + j];
  for (; i < length; ++i) ++line[i];
}

template <int (*decode)(unsigned char*, std::int32_t)>
void whole_decode(benchmark::State& state) {
  const line& read = sample(static_cast<int>(state.range(0)));
  line text = read;
  for (auto _ : state) {
    state.PauseTiming();
    text = read;
    state.ResumeTiming();
    if (decode(text.data(), length_of(text)) != 0)
      state.SkipWithError("decoded");
  }
  state.counters["passes"] = pass_bound(read.data(), length_of(read));
  state.SetLabel(sample_names[state.range(0)]);
}

BENCHMARK(shift_pass<add_one>)->Arg(1);
BENCHMARK(shift_pass<shift_line>)->Arg(0)->Arg(1);
BENCHMARK(shift_pass<plain_shift_line>)->Arg(0)->Arg(1);
BENCHMARK(detector_walk<contains_clue_word>)->Arg(0)->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(detector_walk<plain_contains_clue_word>)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3);
BENCHMARK(whole_decode<decode_line>)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(whole_decode<plain_decode_line>)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

// Keeps each run's time so that every benchmark can be set beside its plain
// twin at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  ratio_reporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular
                                                   : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds_[run.benchmark_name()] =
            run.GetAdjustedRealTime() /
            benchmark::GetTimeUnitMultiplier(run.time_unit);
        const auto passes = run.counters.find("passes");
        if (passes != run.counters.end())
          passes_[run.benchmark_name()] = passes->second;
      }
  }

  void print_ratios() const {
    std::printf("\nplain time / fast time (how many times faster):\n");
    for (const auto& [name, fast] : seconds_) {
      const std::string::size_type cut = name.find('<');
      if (cut == std::string::npos || name.compare(cut + 1, 6, "plain_") == 0)
        continue;
      std::string plain = name;
      plain.insert(cut + 1, "plain_");
      const auto twin = seconds_.find(plain);
      if (twin != seconds_.end())
        std::printf("  %-40s %8.1f\n", name.c_str(), twin->second / fast);
    }
    const auto floor = seconds_.find("shift_pass<add_one>/1");
    if (floor == seconds_.end()) return;
    std::printf(
        "\ntime per pass / time of a pass that adds one to each byte:\n");
    for (const auto& [name, passes] : passes_)
      std::printf("  %-40s %8.2f\n", name.c_str(),
                  seconds_.at(name) / passes / floor->second);
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> passes_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
