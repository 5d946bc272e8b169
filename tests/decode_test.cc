#include "decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "clue_word.h"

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
        decode_case{"sgd bzs", 1, "the cat"}, decode_case{"qeb zxq", 3, "the cat"},
        decode_case{"gur png", 13, "the cat"},
        decode_case{"uijt jt b uftu.", 25, "this is a test."},
        // The line as read is tested only after a full cycle.
        decode_case{"the cat", 26, "the cat"},
        // The earliest pass wins over a clue word already in the line.
        decode_case{"uif the.", 25, "the sgd."},
        decode_case{"sgzs.", 1, "that."}, decode_case{"sgd dmc.", 1, "the end."},
        // Bytes outside the lower-case letters climb at their own pace.
        decode_case{"Ygd bzs", 27, "the cat"},
        decode_case{"THE CAT.", 32, "the cat."}, decode_case{"lzw{", 190, "the "},
        decode_case{"gur!png", 13, "the.cat"},
        decode_case{"sgd\tbzs", 27, "the cat"},
        decode_case{"sgd bzs\t", 1, "the cat\n"},
        // A byte that a pass turns into zero stays inside the line.
        decode_case{"\xff sgd.", 1, "\0 the."s}, decode_case{"sgd.\xff", 1, "the.\0"s},
        decode_case{"dmc.  sgd bzs", 1, "end.  the cat"},
        decode_case{"  sgd bzs", 1, "  the cat"}));

INSTANTIATE_TEST_SUITE_P(
    NoClueWord, DecodeLine,
    testing::Values(decode_case{"", 0, ""}, decode_case{"hello world", 0, ""},
                    decode_case{"sgd", 0, ""}, decode_case{"Sgd bzs", 0, ""},
                    decode_case{"The cat", 0, ""}, decode_case{"dmc. sgd bzs", 0, ""},
                    decode_case{" sgd bzs", 0, ""}, decode_case{"\x7f\x7f\x7f", 0, ""}));

}  // namespace
