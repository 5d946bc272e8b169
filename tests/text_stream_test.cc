#include "text_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "memory_streams.h"

namespace {

using namespace std::string_literals;

struct read_case {
  std::vector<std::string> pieces;
  read_status status;
  std::string line;
};

void PrintTo(const read_case& c, std::ostream* os) {
  *os << testing::PrintToString(c.pieces);
}

class ReadTextLine : public testing::TestWithParam<read_case> {};

constexpr std::size_t small_capacity = 8;

TEST_P(ReadTextLine, FiltersTheLine) {
  const read_case& c = GetParam();
  memory_source input{c.pieces};
  unsigned char buffer[small_capacity + 1];
  const read_result result =
      read_text_line(input.source(), buffer, small_capacity);
  ASSERT_EQ(result.status, c.status);
  if (c.status == read_status::line) {
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), result.size),
              c.line);
    EXPECT_EQ(buffer[result.size], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TextRules, ReadTextLine,
    testing::Values(read_case{{"ab\n"}, read_status::line, "ab"},
                    read_case{{"ab"}, read_status::line, "ab"},
                    read_case{{"ab\ncd\n"}, read_status::line, "ab"},
                    read_case{{"a\rb\r\n"}, read_status::line, "ab"},
                    read_case{{"ab\x1a"
                               "c\n"},
                              read_status::line,
                              "ab"},
                    read_case{{"ab\x1a", "cd\n"}, read_status::line, "ab"},
                    read_case{{"\0\x80\xff\x1b\t\n"s},
                              read_status::line,
                              "\0\x80\xff\x1b\t"s},
                    read_case{{"\n"}, read_status::line, ""},
                    read_case{{"\r\n"}, read_status::line, ""},
                    read_case{{}, read_status::no_input, ""},
                    read_case{{"\r\r\r"}, read_status::no_input, ""},
                    read_case{{"\x1a"
                               "ab\n"},
                              read_status::no_input,
                              ""},
                    read_case{{"\r\x1a\n"}, read_status::no_input, ""}));

INSTANTIATE_TEST_SUITE_P(
    ShortReads, ReadTextLine,
    testing::Values(read_case{{"u", "i", "j", "t", " ", "j", "\r", "\n"},
                              read_status::line,
                              "uijt j"},
                    read_case{{"uijt", " jt\r", "\r\r", "b\n"},
                              read_status::line,
                              "uijt jtb"}));

// The capacity counts stored bytes: carriage returns and the line feed are
// not part of it.
INSTANTIATE_TEST_SUITE_P(
    Capacity, ReadTextLine,
    testing::Values(
        read_case{{"abcdefgh\n"}, read_status::line, "abcdefgh"},
        read_case{{"abcdefgh"}, read_status::line, "abcdefgh"},
        read_case{{"abcdefgh\r\n"}, read_status::line, "abcdefgh"},
        read_case{{"a\rb\rc\rd\refgh\n"}, read_status::line, "abcdefgh"},
        read_case{{"abcdefgh\x1a"
                   "ijk"},
                  read_status::line,
                  "abcdefgh"},
        read_case{{"abcdefghi\n"}, read_status::too_long, ""},
        read_case{{"abcdefghi"}, read_status::too_long, ""},
        read_case{{"abcd", "efgh", "i"}, read_status::too_long, ""}));

TEST(ReadTextLineSource, StopsReadingOncePastTheCapacity) {
  memory_source endless{{std::string(1000, 'a')}};
  unsigned char buffer[small_capacity + 1];
  EXPECT_EQ(read_text_line(endless.source(), buffer, small_capacity).status,
            read_status::too_long);
  EXPECT_EQ(endless.consumed, small_capacity + 1);
}

TEST(ReadTextLineSource, FailureIsNotTheEndOfInput) {
  memory_source failing{{"sgd bzs"}, EIO};
  unsigned char buffer[small_capacity + 1];
  const read_result result =
      read_text_line(failing.source(), buffer, small_capacity);
  EXPECT_EQ(result.status, read_status::failed);
  EXPECT_EQ(result.error, EIO);
}

TEST(ReadTextLineSource, RetriesAnInterruptedRead) {
  memory_source interrupted{{"ab\n"}};
  interrupted.interrupt_first = true;
  unsigned char buffer[small_capacity + 1];
  const read_result result =
      read_text_line(interrupted.source(), buffer, small_capacity);
  EXPECT_EQ(result.status, read_status::line);
  EXPECT_EQ(result.size, 2U);
}

int write_line(memory_sink& out, const std::string& text) {
  return write_text_line(out.sink(),
                         reinterpret_cast<const unsigned char*>(text.data()),
                         text.size());
}

TEST(WriteTextLine, EndsLinesWithCarriageReturnAndLineFeed) {
  struct write_case {
    std::string text;
    std::string written;
  };
  const write_case cases[] = {
      {"this is a test.", "this is a test.\r\n"},
      {"", "\r\n"},
      {"a\nb\n", "a\r\nb\r\n\r\n"},
      {"\r\x1a\x80\xff", "\r\x1a\x80\xff\r\n"},
      {"the cat\0xyz"s, "the cat\r\n"},
      {"\0 the."s, "\r\n"},
  };
  for (const write_case& c : cases) {
    memory_sink out;
    EXPECT_EQ(write_line(out, c.text), 0);
    EXPECT_EQ(out.taken, c.written);
  }
}

std::string expand_line_feeds(const std::string& text) {
  std::string written;
  for (char c : text) {
    if (c == '\n') written += '\r';
    written += c;
  }
  return written + "\r\n";
}

TEST(WriteTextLine, WritesLongLinesWhole) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += i % 3 == 0 ? '\n' : 'a';
  const std::string all_feeds(100000, '\n');
  for (const std::string* t :
       std::vector<const std::string*>{&text, &all_feeds}) {
    memory_sink out;
    EXPECT_EQ(write_line(out, *t), 0);
    EXPECT_EQ(out.taken, expand_line_feeds(*t));
  }
}

TEST(WriteTextLine, CompletesShortWrites) {
  memory_sink out{.most = 3};
  EXPECT_EQ(write_line(out, "uif\nuijt"), 0);
  EXPECT_EQ(out.taken, "uif\r\nuijt\r\n");
}

TEST(WriteTextLine, ReportsTheFailure) {
  memory_sink full{.room = 4, .error = ENOSPC};
  EXPECT_EQ(write_line(full, "the cat"), ENOSPC);
  EXPECT_EQ(full.taken, "the ");

  memory_sink stuck{.room = 0};
  EXPECT_EQ(write_line(stuck, "the cat"), EIO);
}

}  // namespace
