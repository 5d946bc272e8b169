// Times decode_line on 1 MiB lines beside a pass that only adds one to every
// byte, the least that any pass over the line must do, and beside the passes
// made one by one; prints the ratios at the end.
//
// With --samples=FOLDER it writes the lines there instead, one file each with
// a line feed after it, for benchmark/process.py.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "byte_vector.h"
#include "decode.h"
#include "plain_decoder.h"

namespace {

constexpr std::size_t mebibyte = 1 << 20;

using line = std::vector<unsigned char>;

// Words of `least` to `least` + 5 letters from `alphabet`, a space after
// each, cut to a mebibyte.
line words(int least, std::string_view alphabet, unsigned seed) {
  std::mt19937 random(seed);
  line text;
  while (text.size() < mebibyte) {
    const int letters = least + static_cast<int>(random() % 6);
    for (int i = 0; i < letters; ++i)
      text.push_back(alphabet[random() % alphabet.size()]);
    text.push_back(' ');
  }
  text.resize(mebibyte);
  return text;
}

// `start` and then lower-case consonants: no separator until the '{' becomes
// a space in pass 165.
line consonants_after(std::string_view start) {
  static constexpr std::string_view consonants = "bcdfghjklmnpqrstvwxz";
  std::mt19937 random(7);
  line text(start.begin(), start.end());
  while (text.size() < mebibyte)
    text.push_back(consonants[random() % consonants.size()]);
  return text;
}

// Common English words in sentences, every letter moved on by one, so that
// the 25th pass brings them back.
line shifted_english() {
  static constexpr std::string_view common[] = {
      "the",    "of",   "and",   "to",    "in",     "is",    "that",  "it",
      "was",    "for",  "on",    "are",   "with",   "as",    "this",  "be",
      "at",     "have", "from",  "or",    "by",     "one",   "had",   "not",
      "but",    "what", "all",   "were",  "when",   "we",    "there", "can",
      "an",     "your", "which", "their", "said",   "each",  "she",   "do",
      "how",    "will", "other", "about", "many",   "then",  "them",  "these",
      "so",     "some", "her",   "would", "make",   "like",  "him",   "into",
      "time",   "has",  "look",  "two",   "more",   "write", "go",    "see",
      "number", "no",   "way",   "could", "people", "my",    "than",  "first",
      "water",  "been", "call",  "who",   "oil",    "its",   "now",   "find"};
  std::mt19937 random(11);
  line text;
  while (text.size() < mebibyte) {
    const int sentence = 4 + static_cast<int>(random() % 12);
    for (int i = 0; i < sentence; ++i) {
      for (const char c : common[random() % std::size(common)])
        text.push_back(static_cast<unsigned char>(c == 'z' ? 'a' : c + 1));
      text.push_back(i + 1 < sentence ? ' ' : '.');
    }
    text.push_back(' ');
  }
  text.resize(mebibyte);
  return text;
}

struct sample {
  const char* name;
  line text;  // with the terminating zero
};

std::vector<sample> make_samples() {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  std::vector<sample> samples = {
      {"long_words", words(5, letters, 3)},
      {"brace_consonants", consonants_after("{")},
      {"pass_190", consonants_after("lzw{")},
      {"english_pass_25", shifted_english()},
  };
  for (sample& s : samples) s.text.push_back(0);
  return samples;
}

const std::vector<sample>& samples() {
  static const std::vector<sample> made = make_samples();
  return made;
}

std::int32_t length_of(const line& text) {
  return static_cast<std::int32_t>(text.size() - 1);
}

void add_one(unsigned char* text, std::int32_t length) {
  std::int32_t i = 0;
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

template <int (*decode)(unsigned char*, std::int32_t)>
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
  on_fresh_copies(state, [passes](unsigned char* at, std::int32_t length) {
    apply_passes(at, length, passes);
    return passes;
  });
}

BENCHMARK(add_one_pass)->DenseRange(0, 3);
BENCHMARK(render_answer)->DenseRange(0, 3);
BENCHMARK(whole_decode<decode_line>)->DenseRange(0, 3);
BENCHMARK(whole_decode<plain_decode_line>)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

// Keeps each run's time by name and argument, to set them side by side; of
// repeated runs (--benchmark_repetitions), the fastest, which the machine's
// other work disturbed least.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  ratio_reporter()
      : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular
                                                   : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double seconds = run.GetAdjustedRealTime() /
                             benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto [kept, first] =
          seconds_.try_emplace(run.benchmark_name(), seconds);
      if (!first) kept->second = std::min(kept->second, seconds);
    }
  }

  void print_ratios() const {
    std::printf("\n%-18s %11s %11s %17s %17s %15s\n", "line", "add one us",
                "decode us", "decode / add one", "render / add one",
                "plain / decode");
    for (std::size_t i = 0; i < samples().size(); ++i) {
      const double floor = at("add_one_pass", i);
      const double fast = at("whole_decode<decode_line>", i);
      const double render = at("render_answer", i);
      const double plain = at("whole_decode<plain_decode_line>", i);
      char rendering[32] = "-";
      if (render > 0)
        std::snprintf(rendering, sizeof rendering, "%.2f", render / floor);
      std::printf("%-18s %11.1f %11.1f %17.2f %17s %15.0f\n", samples()[i].name,
                  floor * 1e6, fast * 1e6, fast / floor, rendering,
                  plain / fast);
    }
  }

 private:
  double at(std::string name, std::size_t sample) const {
    name += '/';
    name += std::to_string(sample);
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0.0 : found->second;
  }

  std::map<std::string, double> seconds_;
};

int write_samples(const std::string& folder) {
  for (const sample& s : samples()) {
    const std::string path = folder + "/" + s.name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      std::perror(path.c_str());
      return 1;
    }
    const auto size = static_cast<std::size_t>(length_of(s.text));
    const bool written = std::fwrite(s.text.data(), 1, size, file) == size &&
                         std::fputc('\n', file) != EOF;
    if (std::fclose(file) != 0 || !written) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view samples_option = "--samples=";
  if (argc == 2 && std::string_view(argv[1]).starts_with(samples_option))
    return write_samples(argv[1] + samples_option.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
