#ifndef UNSHIFT_BENCHMARK_FASTEST_REPORTER_H
#define UNSHIFT_BENCHMARK_FASTEST_REPORTER_H

// Runs the benchmarks and keeps each one's time by name and argument, so
// that a table of ratios can set them side by side at the end.  Of repeated
// runs (--benchmark_repetitions), it keeps the fastest, which the machine's
// other work disturbed least.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class fastest_reporter : public benchmark::ConsoleReporter {
 public:
  // Without colour, which would need a POSIX call to tell a terminal.
  fastest_reporter() : ConsoleReporter(OO_Tabular) {}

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

  // The fastest time of benchmark `name` on `argument`, in seconds, or 0 if
  // it did not run.
  double seconds(std::string name, std::size_t argument) const {
    name += '/';
    name += std::to_string(argument);
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0.0 : found->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

// The main of a benchmark program: runs what the command line selects, then
// print_table(reporter).
template <typename PrintTable>
int run_benchmarks(int argc, char** argv, PrintTable print_table) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fastest_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_table(reporter);
  benchmark::Shutdown();
  return 0;
}

#endif
