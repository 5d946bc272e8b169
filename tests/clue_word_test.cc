#include "clue_word.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct clue_case {
  std::string text;  // may hold zero bytes; a zero follows it in the buffer
  int answer;
};

int detect(const std::string& text) {
  // c_str() keeps the terminating zero that the detector may meet at the end.
  return contains_clue_word(
      reinterpret_cast<const unsigned char*>(text.c_str()),
      static_cast<line_length>(text.size()));
}

void PrintTo(const clue_case& c, std::ostream* os) {
  *os << testing::PrintToString(c.text);
}

class ClueWordWalk : public testing::TestWithParam<clue_case> {};

TEST_P(ClueWordWalk, Answers) {
  EXPECT_EQ(detect(GetParam().text), GetParam().answer)
      << '"' << GetParam().text << '"';
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Words, ClueWordWalk,
    testing::Values(
        clue_case{"the cat", 1}, clue_case{"that is", 1},
        clue_case{"this is", 1}, clue_case{"the.end", 1}, clue_case{"this.", 1},
        clue_case{"that.", 1},
        // The separator must follow inside the line.
        clue_case{"the", 0}, clue_case{"this", 0}, clue_case{"see the", 0},
        clue_case{"see the.", 1},
        // Only whole words at a word start count, and only in lower case.
        clue_case{"then", 0}, clue_case{"these are", 0},
        clue_case{"other things", 0}, clue_case{"bathe. now", 0},
        clue_case{"The cat", 0}, clue_case{"the,cat", 0},
        clue_case{"the\tcat", 0}, clue_case{"thi that", 0}));

// After a word, a run of separators lets the next word be tested when its
// length is odd; at the start of the line, when it is even.
INSTANTIATE_TEST_SUITE_P(
    SeparatorRuns, ClueWordWalk,
    testing::Values(clue_case{"end the cat", 1}, clue_case{"end.the cat", 1},
                    clue_case{"end. the cat", 0}, clue_case{"end  the cat", 0},
                    clue_case{"end.  the cat", 1},
                    clue_case{"end. . the cat", 0},
                    clue_case{"end     the cat", 1}, clue_case{" the cat", 0},
                    clue_case{".the cat", 0}, clue_case{"  the cat", 1},
                    clue_case{" . the cat", 0}, clue_case{"a b c the cat", 1},
                    clue_case{"a  the  the.", 0}, clue_case{"no.. the. ", 1}));

// A zero byte inside the line is an ordinary byte, not the end of the text.
INSTANTIATE_TEST_SUITE_P(ZeroBytes, ClueWordWalk,
                         testing::Values(clue_case{"\0 the cat"s, 1},
                                         clue_case{"a\0b the."s, 1},
                                         clue_case{"th\0 the cat"s, 1},
                                         clue_case{"the\0"s, 0},
                                         clue_case{"x the\0 "s, 0}));

TEST(ClueWordWalk, NonPositiveLengthAnswersZero) {
  const unsigned char text[] = "the cat";
  EXPECT_EQ(contains_clue_word(text, 0), 0);
  EXPECT_EQ(contains_clue_word(text, -1), 0);
  EXPECT_EQ(contains_clue_word(text, INT32_MIN), 0);
}

}  // namespace
