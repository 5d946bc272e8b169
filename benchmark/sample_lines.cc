/*
 * Builds the lines of text that the benchmarks run on, and can save them as files. Random words,
 * consonants and sentences are grown from seeded generators, and two lists name the results, one
 * for the decoder and one for the text streams. Callers pick samples by their place in these
 * lists, so the order matters as much as the names. The writer goes through both lists and stops
 * at the first failure.
 */
#include "sample_lines.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>

namespace {

constexpr std::size_t mebibyte = 1 << 20;

// Words of `least` to `least` + 5 letters from `alphabet`, a space after
// each, cut to a mebibyte.
line words(int least, std::string_view alphabet, unsigned seed) {
  // The standard fixes what mt19937 gives for a seed, and a plain remainder, unlike the library's
  // distributions, keeps the line the same with every standard library.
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

}  // namespace

line shifted_english(int shift, unsigned seed) {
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
  std::mt19937 random(seed);
  line text;
  while (text.size() < mebibyte) {
    const int sentence = 4 + static_cast<int>(random() % 12);
    for (int i = 0; i < sentence; ++i) {
      // The shift must not be negative, or the remainder could be too. With 25, 't' gives (19 +
      // 25) % 26 = 18, an 's'.
      for (const char c : common[random() % std::size(common)])
        text.push_back(
            static_cast<unsigned char>('a' + (c - 'a' + shift) % 26));
      text.push_back(i + 1 < sentence ? ' ' : '.');
    }
    text.push_back(' ');
  }
  text.resize(mebibyte);
  return text;
}

std::vector<sample> decode_samples() {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  // In pass_190, "lzw" becomes "the" at pass 8 and every 26 after: pass 164 is one too early for
  // the '{' to be a space, so 190 is the first to fit.
  return {
      {"long_words", words(5, letters, 3)},
      {"brace_consonants", consonants_after("{")},
      {"pass_190", consonants_after("lzw{")},
      {"english_pass_25", shifted_english(1, english_seed)},
  };
}

std::vector<sample> stream_samples() {
  line returns;
  std::size_t column = 0;
  for (const unsigned char c : shifted_english(1, english_seed)) {
    returns.push_back(c);
    // Counts the English bytes, not the returns, so the line grows past a mebibyte by a seventh.
    if (++column % 7 == 0) returns.push_back('\r');
  }
  line tabs = shifted_english(25, english_seed);
  // Overwrites letters and separators alike, so the length stays. A tab is 9, and one pass makes
  // it 10, a line feed.
  for (std::size_t i = 9; i < tabs.size(); i += 10) tabs[i] = '\t';
  line all_tabs(mebibyte, '\t');
  const std::string_view clue = "sgd ";
  std::copy(clue.begin(), clue.end(), all_tabs.begin());
  return {{"english_returns", returns},
          {"english_tabs_pass_1", tabs},
          {"tabs_pass_1", all_tabs}};
}

int write_samples(const std::string& folder) {
  for (const std::vector<sample>& kind : {decode_samples(), stream_samples()}) {
    for (const sample& s : kind) {
      const std::string path = folder + "/" + s.name;
      std::FILE* file = std::fopen(path.c_str(), "wb");
      if (file == nullptr) {
        std::perror(path.c_str());
        return 1;
      }
      const bool written =
          std::fwrite(s.text.data(), 1, s.text.size(), file) == s.text.size() &&
          std::fputc('\n', file) != EOF;
      // Closing comes first in the test so that the file is closed even after a failed write; it
      // can itself fail, when buffered bytes are flushed.
      if (std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
