#include "filter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "memory_streams.h"

namespace {

constexpr std::size_t capacity = 16;

struct give_back_case {
  const char* what;
  std::string input;
  int read_error;  // once the input is used up
  bool write_fails;
  filter_outcome outcome;
  std::string out;
  std::size_t given_back;
};

void PrintTo(const give_back_case& c, std::ostream* os) { *os << c.what; }

class GivesBack : public testing::TestWithParam<give_back_case> {};

// What a run leaves for the next reader of a file: what it read past a line
// that it used, decoded or not, and nothing after trouble (status 2), even
// where it read a whole line and more.  The input comes in one read, so that
// every case whose line ends reads past it.
TEST_P(GivesBack, WhatWasReadPastAUsedLine) {
  const give_back_case& c = GetParam();
  memory_source in{{c.input}, c.read_error};
  memory_sink out;
  if (c.write_fails) {
    out.room = 0;
    out.error = ENOSPC;
  }
  std::vector<unsigned char> line(text_buffer_size(capacity));
  const filter_result result =
      run_filter(in.source(), out.sink(), line.data(), capacity);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(out.taken, c.out);
  EXPECT_EQ(in.consumed, c.input.size());
  EXPECT_EQ(input_to_give_back(result), c.given_back);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, GivesBack,
    testing::Values(give_back_case{"decoded", "sgd bzs\nnext\n", 0, false,
                                   filter_outcome::decoded, "the cat\r\n", 5},
                    give_back_case{"no clue word", "hello world\nnext\n", 0,
                                   false, filter_outcome::no_clue_word, "", 5},
                    give_back_case{"no input before a Ctrl-Z", "\r\r\x1anext\n",
                                   0, false, filter_outcome::no_input, "", 5},
                    give_back_case{"too long", "sgd bzs bzs bzs bzs\nnext\n", 0,
                                   false, filter_outcome::too_long, "", 0},
                    give_back_case{"read failed", "sgd bzs", EIO, false,
                                   filter_outcome::read_failed, "", 0},
                    give_back_case{"write failed", "sgd bzs\nnext\n", 0, true,
                                   filter_outcome::write_failed, "", 0}));

// The rule for every outcome, with bytes read past the line: only a run
// that used its line gives them back.
TEST(GivesBack, NothingAfterTrouble) {
  const std::pair<filter_outcome, bool> outcomes[] = {
      {filter_outcome::decoded, true},
      {filter_outcome::no_clue_word, true},
      {filter_outcome::no_input, true},
      {filter_outcome::too_long, false},
      {filter_outcome::read_failed, false},
      {filter_outcome::write_failed, false},
  };
  for (const auto& [outcome, gives_back] : outcomes) {
    const filter_result result{outcome, 0, 0, 7};
    EXPECT_EQ(input_to_give_back(result), gives_back ? 7U : 0U)
        << static_cast<int>(outcome);
  }
}

// Finishing the output is its last write: a decoded run whose output fails
// to finish has failed to write, and gives back nothing.
TEST(AfterFinish, AFailedFinishFailsTheWrite) {
  const filter_result decoded{filter_outcome::decoded, 0, 3, 5};
  const filter_result finished = after_finish(decoded, EIO);
  EXPECT_EQ(finished.outcome, filter_outcome::write_failed);
  EXPECT_EQ(finished.error, EIO);
  EXPECT_EQ(input_to_give_back(finished), 0U);
  EXPECT_EQ(after_finish(decoded, 0).outcome, filter_outcome::decoded);
  EXPECT_EQ(input_to_give_back(after_finish(decoded, 0)), 5U);
}

}  // namespace
