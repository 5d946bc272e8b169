#ifndef UNSHIFT_TESTS_VECTOR_WIDTHS_H
#define UNSHIFT_TESTS_VECTOR_WIDTHS_H

// Tests of the decoder over each width of vectors that it is built for: a
// width that this processor cannot run is skipped, and says so.

#include <gtest/gtest.h>

#include <string>

#include "decode.h"

class EachVectorWidth : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!vector_width_runs_here(GetParam()))
      GTEST_SKIP() << "this processor does not run the decoder's "
                   << vector_width_bytes(GetParam()) << "-byte vectors";
    use_vector_width(GetParam());
  }

  // Back to the width that the decoder takes until one is chosen, so that no
  // other test depends on which ran before it.
  void TearDown() override { use_vector_width(0); }
};

inline std::string vector_width_name(const testing::TestParamInfo<int>& info) {
  return std::to_string(vector_width_bytes(info.param)) + "_bytes";
}

#define UNSHIFT_OVER_EACH_VECTOR_WIDTH(suite)                                  \
  INSTANTIATE_TEST_SUITE_P(Vectors, suite, testing::Range(0, vector_widths()), \
                           vector_width_name)

#endif
