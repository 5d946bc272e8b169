#include "decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include "byte_vector.h"
#include "clue_word.h"
#include "text_stream.h"

#if defined(UNSHIFT_VECTOR_EXTENSION) && defined(__x86_64__)
#if __has_include(<sys/platform/x86.h>)
// The header is written for C, and its functions return _Bool, which clang
// takes only in C.
#define _Bool bool  // NOLINT(bugprone-reserved-identifier)
#include <sys/platform/x86.h>
#undef _Bool
#define UNSHIFT_FEATURES_FROM_LIBC
#else
#include <cpuid.h>
#endif
#endif

// Instead of making the passes one by one, the decoder works out for each
// place where a clue word could stand the first pass that brings one there,
// takes the earliest over the line, and renders the line at that pass.
//
// A clue word (clue_words) is letters followed by a separator.  Its letters
// must be bytes bound for the letters whose places in the alphabet differ as
// the clue word's letters do; that fixes the pass modulo 26, and the latest
// of their first passes as letters, and of the separator's, says from which
// pass on.  Its first byte must be a word start: the run of separators
// right before it must be odd, counting one before position 0.  Separators
// only grow in number, so that run changes only at the passes at which one of
// its bytes arrives, all of them by pass 165; a few passes 26 apart settle it.

namespace {

constexpr int letters = 26;
constexpr int no_pass = last_pass + 1;
// No pass comes before this one, so that once a clue word stands after it
// the screen has its answer, whatever the rest of the line holds.
constexpr int first_of_passes = 1;

// Each clue word as the decoder takes it: letters, and the separator that
// must follow them.
struct spelled_word {
  std::string_view spelling;
  char separator;
};

constexpr auto spelled_clue_words = [] {
  std::array<spelled_word, std::size(clue_words)> words{};
  std::transform(
      std::begin(clue_words), std::end(clue_words), words.begin(),
      [](std::string_view word) {
        return spelled_word{word.substr(0, word.size() - 1), word.back()};
      });
  return words;
}();

template <typename Holds>
constexpr bool every_clue_word(Holds holds) {
  return std::all_of(spelled_clue_words.begin(), spelled_clue_words.end(),
                     holds);
}

static_assert(every_clue_word([](const spelled_word& word) {
                return is_separator(word.separator) &&
                       std::all_of(word.spelling.begin(), word.spelling.end(),
                                   [](char c) { return c >= 'a' && c <= 'z'; });
              }),
              "first_pass_at takes a clue word for lower-case letters and "
              "the separator after them");

// The screen in first_pass is built on what the clue words share.  They all
// begin with the same two letters, which may_start_clue_word looks for.
constexpr char lead = clue_words[0][0];
constexpr char second = clue_words[0][1];
static_assert(every_clue_word([](const spelled_word& word) {
                return word.spelling.size() >= 2 && word.spelling[0] == lead &&
                       word.spelling[1] == second;
              }),
              "may_start_clue_word and first_pass_at look for clue words "
              "that all begin with the same two letters");

// They come in no more than two lengths, whose shapes first_pass looks for
// and whose letters word_fits compares.
constexpr auto shortest_and_longest =
    std::minmax_element(spelled_clue_words.begin(), spelled_clue_words.end(),
                        [](const spelled_word& a, const spelled_word& b) {
                          return a.spelling.size() < b.spelling.size();
                        });
constexpr std::size_t fewest_letters =
    shortest_and_longest.first->spelling.size();
constexpr std::size_t most_letters =
    shortest_and_longest.second->spelling.size();
static_assert(every_clue_word([](const spelled_word& word) {
                return word.spelling.size() == fewest_letters ||
                       word.spelling.size() == most_letters;
              }),
              "first_pass and word_fits screen for clue words of no more "
              "than two lengths");
static_assert(fewest_letters >= 3,
              "may_start_clue_word looks at the third letter of every clue "
              "word");

unsigned char shifted(unsigned char byte) {
  if (is_separator(byte)) return byte;
  ++byte;
  return byte == 'z' + 1 ? 'a' : byte;
}

bool separator_after(unsigned char byte, int passes) {
  return !bound_for_letters(byte) && separator_from(byte) <= passes;
}

bool word_start_after(const unsigned char* line, line_length position,
                      int passes) {
  line_length run = position;
  while (run > 0 && separator_after(line[run - 1], passes)) --run;
  const line_length separators = position - run + (run == 0 ? 1 : 0);
  return separators % 2 == 1;
}

// The first pass from `from` on that is `turn` modulo 26.
int first_in_turn(int from, int turn) {
  return from + (turn - from % letters + letters) % letters;
}

// The first pass before `before` after which a clue word stands at position,
// or `before`.
int first_pass_at(const unsigned char* line, line_length position,
                  line_length length, int before) {
  const unsigned char* at = line + position;
  if (!bound_for_letters(at[0]) || !bound_for_letters(at[1])) return before;
  // The passes that bring the first byte to the lead letter are these modulo
  // 26, and no clue word can stand here before the first two are letters.
  const int turn = (lead - at[0] + 8 * letters) % letters;
  const int earliest =
      std::max({first_of_passes, letter_from(at[0]), letter_from(at[1])});
  if (first_in_turn(earliest, turn) >= before) return before;
  for (const spelled_word& word : spelled_clue_words) {
    const auto size = static_cast<int>(word.spelling.size());
    if (length - position <= size) continue;
    const unsigned char after = at[size];
    if (bound_for_letters(after) ||
        separator_to(after) != static_cast<unsigned char>(word.separator))
      continue;
    int from = std::max(earliest, separator_from(after));
    bool fits = true;
    for (int i = 0; i < size && fits; ++i) {
      fits = bound_for_letters(at[i]) &&
             place_after(at[i], turn + 2 * letters) == word.spelling[i] - 'a';
      from = std::max(from, letter_from(at[i]));
    }
    if (!fits) continue;
    for (int pass = first_in_turn(from, turn); pass < before; pass += letters)
      if (word_start_after(line, position, pass)) before = pass;
  }
  return before;
}

// The kernels, one for each width of vectors, each in a namespace of its own
// and compiled from the one source.  The baseline's vectors are the target's
// own; on x86-64 the kernel for 32-byte vectors is compiled for processors
// with AVX2 alone, and runs only where the processor says it has it.
namespace baseline {
#include "decode_kernel.h"
}  // namespace baseline

#if defined(UNSHIFT_VECTOR_EXTENSION) && defined(__x86_64__)
#define UNSHIFT_WIDE_KERNELS
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define UNSHIFT_VECTOR_BYTES 32
#include "byte_vector_lanes.h"
#undef UNSHIFT_VECTOR_BYTES
#include "decode_kernel.h"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512bw"))), \
                             apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512bw")
#endif
namespace avx512 {
#define UNSHIFT_VECTOR_BYTES 64
#include "byte_vector_lanes.h"
#undef UNSHIFT_VECTOR_BYTES
#define UNSHIFT_RENDERER_ALONE
#include "decode_kernel.h"
#undef UNSHIFT_RENDERER_ALONE
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

struct kernel {
  int bytes;
  bool (*runs_here)();
  int (*first_pass)(const unsigned char* line, line_length length);
  void (*apply_passes)(unsigned char* line, line_length length, int passes);
  // Whether the text streams compress and expand bytes at this width.
  bool (*streams_compress_here)();
};

bool runs_everywhere() { return true; }
bool runs_nowhere() { return false; }

#if defined(UNSHIFT_WIDE_KERNELS) && defined(UNSHIFT_FEATURES_FROM_LIBC)
// The C library has asked the processor and the system already, before
// main, and keeps what they said: each cpuid is costly under a hypervisor,
// which takes it over, so the answer is read from there.  An instruction
// set is active there once the system also saves its registers.
bool avx2_runs_here() { return CPU_FEATURE_ACTIVE(AVX2); }
bool avx512_runs_here() { return CPU_FEATURE_ACTIVE(AVX512BW); }
bool avx512_compress_runs_here() {
  return CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI2) &&
         CPU_FEATURE_ACTIVE(BMI2) && CPU_FEATURE_ACTIVE(POPCNT);
}
#elif defined(UNSHIFT_WIDE_KERNELS)
// The processor has the instructions of `features` (bits of cpuid leaf 7's
// EBX) and `more_features` (of its ECX), and the system keeps the registers of
// `state` across its switches between programs, which the processor reports
// through XCR0.
bool processor_runs(unsigned features, unsigned more_features, unsigned state) {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  constexpr unsigned osxsave_and_avx = 3U << 27;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 ||
      (c & osxsave_and_avx) != osxsave_and_avx)
    return false;
  unsigned saved = 0;
  unsigned saved_high = 0;
  __asm__("xgetbv" : "=a"(saved), "=d"(saved_high) : "c"(0));
  if ((saved & state) != state) return false;
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 &&
         (b & features) == features && (c & more_features) == more_features;
}

// The registers' state in XCR0: the SSE and AVX registers, and AVX-512's
// mask registers and the upper halves and upper sixteen of its registers.
constexpr unsigned sse_and_avx_state = 0x6;
constexpr unsigned avx512_state = sse_and_avx_state | 0xE0;

bool avx2_runs_here() { return processor_runs(1U << 5, 0, sse_and_avx_state); }

// AVX-512F and AVX-512BW.
constexpr unsigned avx512bw = (1U << 16) | (1U << 30);
bool avx512_runs_here() { return processor_runs(avx512bw, 0, avx512_state); }

// With BMI2 and AVX-512 VBMI2, and POPCNT (cpuid leaf 1's ECX).
bool avx512_compress_runs_here() {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned d = 0;
  constexpr unsigned popcnt = 1U << 23;
  return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & popcnt) != 0 &&
         processor_runs(avx512bw | (1U << 8), 1U << 6, avx512_state);
}
#endif

// Narrowest first.
constexpr kernel kernels[] = {
    {vector_bytes, runs_everywhere, baseline::first_pass,
     baseline::apply_passes, runs_nowhere},
#if defined(UNSHIFT_WIDE_KERNELS)
    {avx2::vector_bytes, avx2_runs_here, avx2::first_pass, avx2::apply_passes,
     runs_nowhere},
    // At 64 bytes the screen took longer than at 32 on English and on long
    // words, where each group of positions holds a word's shape to look at;
    // the rendering takes a third less on lines of tabs.  So this width
    // screens with 32-byte vectors and renders with 64-byte ones.
    {avx512::vector_bytes, avx512_runs_here, avx2::first_pass,
     avx512::apply_passes, avx512_compress_runs_here},
#endif
};
constexpr int kernel_count = static_cast<int>(std::size(kernels));
static_assert(kernels[0].bytes == vector_bytes,
              "the text streams and the baseline kernel share a width");

// Until a width is chosen, the baseline's, which runs everywhere.
int chosen = 0;

}  // namespace

void shift_line(unsigned char* line, line_length length) {
  for (line_length i = 0; i < length; ++i) line[i] = shifted(line[i]);
}

int vector_widths() { return kernel_count; }

int vector_width_bytes(int width) { return kernels[width].bytes; }

bool vector_width_runs_here(int width) { return kernels[width].runs_here(); }

void use_vector_width(int width) {
  chosen = width;
  use_compressing_text_streams(kernels[width].streams_compress_here());
}

void choose_vector_width() {
  int widest = kernel_count - 1;
  while (!kernels[widest].runs_here()) --widest;
  use_vector_width(widest);
}

void apply_passes(unsigned char* line, line_length length, int passes) {
  kernels[chosen].apply_passes(line, length, passes);
}

int decode_line(unsigned char* line, line_length length) {
  const kernel& with = kernels[chosen];
  const int pass = with.first_pass(line, length);
  if (pass == no_pass) return 0;
  with.apply_passes(line, length, pass);
  return pass;
}
