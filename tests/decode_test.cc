#include "decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "clue_word.h"
#include "plain_decoder.h"

namespace {

using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// The line with its terminating zero, as the decoder keeps it.
bytes line_of(const std::string& text) {
  bytes line(text.begin(), text.end());
  line.push_back(0);
  return line;
}

std::int32_t length_of(const bytes& line) {
  return static_cast<std::int32_t>(line.size() - 1);
}

TEST(ShiftLine, MovesEachByteByItsRule) {
  struct step {
    unsigned before;
    unsigned after;
  };
  const step steps[] = {
      {' ', ' '},  {'.', '.'},   {'a', 'b'},   {'y', 'z'},   {'z', 'a'},
      {'{', 0x7C}, {'Z', '['},   {'9', ':'},   {'`', 'a'},   {'-', '.'},
      {0x1F, ' '}, {0x09, 0x0A}, {0xFF, 0x00}, {0x00, 0x01}, {0x7F, 0x80},
  };
  for (const step& s : steps) {
    unsigned char line[] = {static_cast<unsigned char>(s.before), 0};
    shift_line(line, 1);
    EXPECT_EQ(line[0], s.after) << "byte " << s.before;
    EXPECT_EQ(line[1], 0);
  }
}

TEST(ShiftLine, TouchesOnlyBytesInsideTheLength) {
  bytes line = line_of("sgd bzs\0xyz"s);
  shift_line(line.data(), 7);
  EXPECT_EQ(line, line_of("the cat\0xyz"s));
}

TEST(ShiftLine, KeepsShiftingPastAZeroByte) {
  bytes line = line_of("\xff sgd.");
  shift_line(line.data(), length_of(line));
  EXPECT_EQ(line, line_of("\0 the."s));
  shift_line(line.data(), length_of(line));
  EXPECT_EQ(line, line_of("\x01 uif."));
}

TEST(PassBound, FollowsTheSlowestByte) {
  struct bound_case {
    std::string line;
    int bound;
  };
  const bound_case cases[] = {
      {"", 26},         {"the cat.", 26}, {"lzw{", 190},   {"Ygd bzs", 33},
      {"THE CAT.", 57}, {"sgd\tbzs", 48}, {"gur!png", 38}, {"\xff", 58},
      {"\x80 x", 185},  {"`", 26},        {"/", 75},       {"\x01", 56},
  };
  for (const bound_case& c : cases) {
    const bytes line = line_of(c.line);
    EXPECT_EQ(pass_bound(line.data(), length_of(line)), c.bound) << c.line;
  }
}

// The bound is exact only if no pass after it brings a new state: from there
// on the line must repeat every 26 passes.
TEST(PassBound, NoNewStateComesAfterIt) {
  std::mt19937 random(2026);
  std::vector<bytes> lines;
  for (unsigned byte = 1; byte < 256; ++byte)
    lines.push_back(line_of(std::string(1, static_cast<char>(byte))));
  for (int i = 0; i < 200; ++i) {
    std::string text(1 + random() % 12, ' ');
    for (char& c : text) c = static_cast<char>(1 + random() % 255);
    lines.push_back(line_of(text));
  }
  for (const bytes& read : lines) {
    const int bound = pass_bound(read.data(), length_of(read));
    ASSERT_LE(bound, 190);
    std::vector<bytes> states{read};
    bytes line = read;
    for (int pass = 1; pass <= bound + 26; ++pass) {
      shift_line(line.data(), length_of(line));
      states.push_back(line);
    }
    for (int pass = bound + 1; pass <= bound + 26; ++pass)
      EXPECT_EQ(states[pass], states[pass - 26]);
  }
}

struct decode_case {
  std::string line;
  int passes;  // 0 where no pass brings a clue word
  std::string decoded;
};

void PrintTo(const decode_case& c, std::ostream* os) {
  *os << testing::PrintToString(c.line);
}

class DecodeLine : public testing::TestWithParam<decode_case> {};

TEST_P(DecodeLine, StopsAtTheFirstPassWithAClueWord) {
  const decode_case& c = GetParam();
  bytes line = line_of(c.line);
  EXPECT_EQ(decode_line(line.data(), length_of(line)), c.passes);
  if (c.passes != 0) {
    EXPECT_EQ(line, line_of(c.decoded));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Decoded, DecodeLine,
    testing::Values(
        decode_case{"sgd bzs", 1, "the cat"},
        decode_case{"qeb zxq", 3, "the cat"},
        decode_case{"gur png", 13, "the cat"},
        decode_case{"uijt jt b uftu.", 25, "this is a test."},
        // The line as read is tested only after a full cycle.
        decode_case{"the cat", 26, "the cat"},
        // The earliest pass wins over a clue word already in the line.
        decode_case{"uif the.", 25, "the sgd."},
        decode_case{"sgzs.", 1, "that."},
        decode_case{"sgd dmc.", 1, "the end."},
        // Bytes outside the lower-case letters climb at their own pace.
        decode_case{"Ygd bzs", 27, "the cat"},
        decode_case{"THE CAT.", 32, "the cat."},
        decode_case{"lzw{", 190, "the "}, decode_case{"gur!png", 13, "the.cat"},
        decode_case{"sgd\tbzs", 27, "the cat"},
        decode_case{"sgd bzs\t", 1, "the cat\n"},
        // A byte that a pass turns into zero stays inside the line.
        decode_case{"\xff sgd.", 1, "\0 the."s},
        decode_case{"sgd.\xff", 1, "the.\0"s},
        decode_case{"dmc.  sgd bzs", 1, "end.  the cat"},
        decode_case{"  sgd bzs", 1, "  the cat"}));

INSTANTIATE_TEST_SUITE_P(NoClueWord, DecodeLine,
                         testing::Values(decode_case{"", 0, ""},
                                         decode_case{"hello world", 0, ""},
                                         decode_case{"sgd", 0, ""},
                                         decode_case{"Sgd bzs", 0, ""},
                                         decode_case{"The cat", 0, ""},
                                         decode_case{"dmc. sgd bzs", 0, ""},
                                         decode_case{" sgd bzs", 0, ""},
                                         decode_case{"\x7f\x7f\x7f", 0, ""}));

}  // namespace

// Random lines against the plain rendering in plain_decoder.cc, so that no
// shortcut taken for speed changes an answer.  Lines mix every byte value
// with planted clue words, shifted back by a random number of passes, at
// random places; long ones cross the boundaries at which the decoder splits
// its work.
class random_lines {
 public:
  explicit random_lines(unsigned seed) : random_(seed) {}

  std::string next() {
    std::string text(size(), ' ');
    const int kind = pick(5);
    for (char& c : text) c = static_cast<char>(byte(kind));
    const int plants = pick(4);
    for (int i = 0; i < plants && !text.empty(); ++i) plant(text);
    return text;
  }

 private:
  int pick(int n) {
    return static_cast<int>(random_() % static_cast<unsigned>(n));
  }

  std::size_t size() {
    switch (pick(10)) {
      case 0:
        return 4096 + pick(8192);
      case 1:
      case 2:
        return pick(2100);
      default:
        return pick(90);
    }
  }

  unsigned char byte(int kind) {
    static const std::string_view lower_and_separators =
        "abcdefghijklmnopqrstuvwxyz  .";
    switch (kind) {
      case 0:
        return static_cast<unsigned char>(lower_and_separators[pick(29)]);
      case 1:
        return static_cast<unsigned char>(pick(256));
      case 2:
        return pick(8) == 0 ? static_cast<unsigned char>(pick(256))
                            : static_cast<unsigned char>('a' + pick(26));
      case 3:
        return static_cast<unsigned char>(
            " .\xff\x7b\x1f\x2d"
            "th"[pick(8)]);
      default:
        return static_cast<unsigned char>('a' + pick(26));
    }
  }

  // A clue word with separators before it, its letters set back so that a
  // given pass brings them round; sometimes behind a '{', which turns into
  // the separator only in pass 165.
  void plant(std::string& text) {
    static const char* const words[] = {"the ", "this ", "that ",
                                        "the.", "this.", "that."};
    std::string word = words[pick(6)];
    const bool late = pick(4) == 0;
    const int pass = late ? 165 + pick(26) : 1 + pick(40);
    for (char& c : word)
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>('a' + (c - 'a' + 26 * 8 - pass) % 26);
    if (late) word.back() = '{';
    const std::string before(static_cast<std::size_t>(pick(4)),
                             pick(2) == 0 ? ' ' : '.');
    const std::string planted = before + word;
    std::size_t at =
        static_cast<std::size_t>(pick(static_cast<int>(text.size())));
    // Around the boundaries of the decoder's chunks and blocks.
    if (text.size() > 4200 && pick(2) == 0)
      at = 4096 - 8 + static_cast<std::size_t>(pick(16));
    text.replace(at, std::min(planted.size(), text.size() - at), planted);
  }

  std::mt19937 random_;
};

// One clue word in a long line with no other separator, moved through every
// position of its first ten thousand bytes.
TEST(DecodeLine, FindsAClueWordWhereverItStands) {
  for (const std::string word : {" sgd ", ".sgzs.", " sghr."}) {
    for (std::size_t at = 1; at < 10000; ++at) {
      std::string text(12000, 'b');
      text.replace(at, word.size(), word);
      bytes line = line_of(text);
      ASSERT_EQ(decode_line(line.data(), length_of(line)), 1)
          << word << " at " << at;
    }
  }
}

TEST(DecodeLineDifferential, AgreesWithThePlainPasses) {
  random_lines lines(20261213);
  int decoded = 0;
  int late = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string text = lines.next();
    bytes fast = line_of(text);
    bytes plain = fast;
    const int passes = decode_line(fast.data(), length_of(fast));
    ASSERT_EQ(passes, plain_decode_line(plain.data(), length_of(plain)))
        << "line " << i << ": " << testing::PrintToString(text);
    // Without an answer the two stop after different numbers of passes.
    if (passes != 0) {
      ASSERT_EQ(fast, plain) << "line " << i;
    }
    decoded += passes != 0 ? 1 : 0;
    late += passes > 164 ? 1 : 0;
  }
  // The lines must reach the cases that matter, or the comparison says little.
  EXPECT_GT(decoded, 500);
  EXPECT_GT(late, 20);
}

TEST(ContainsClueWordDifferential, AgreesWithThePlainWalk) {
  random_lines lines(7);
  for (int i = 0; i < 3000; ++i) {
    bytes line = line_of(lines.next());
    for (int pass = 0; pass < 30; ++pass) {
      ASSERT_EQ(contains_clue_word(line.data(), length_of(line)),
                plain_contains_clue_word(line.data(), length_of(line)))
          << "line " << i << " after " << pass << " passes";
      plain_shift_line(line.data(), length_of(line));
    }
  }
}
