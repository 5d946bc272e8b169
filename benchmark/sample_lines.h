#ifndef UNSHIFT_BENCHMARK_SAMPLE_LINES_H
#define UNSHIFT_BENCHMARK_SAMPLE_LINES_H

// The 1 MiB lines that the benchmarks run on, made the same way every time.

#include <string>
#include <vector>

using line = std::vector<unsigned char>;

struct sample {
  const char* name;
  line text;  // as read, without a line feed
};

// Lines for the decoder, one for each way it goes: no answer among words of
// five to ten letters, no answer after a '{', an answer at the last pass
// there can be, and English text, answered at pass 25.
std::vector<sample> decode_samples();

// Common English words in sentences made from `seed`, every letter moved on
// by `shift` places, so that pass 26 - shift brings them back: the English
// of the samples, from english_seed, or others like it.
line shifted_english(int shift, unsigned seed);
inline constexpr unsigned english_seed = 11;

// Lines that work the text streams: the English line with a carriage return
// after every seventh byte, English answered at pass 1 with a tab in every
// tenth place, which that pass turns into a line feed, and a clue word
// answered at pass 1 followed by tabs alone.
std::vector<sample> stream_samples();

// Writes every sample to a file of its name in folder, with a line feed
// after it.  Returns 0, or 1 after saying what failed.
int write_samples(const std::string& folder);

#endif
