#include "text_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "memory_streams.h"
#include "vector_widths.h"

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

// The bytes of input up to and with the line feed or Ctrl-Z that ends the
// line: those that are the line's, whether or not they are stored.
std::size_t bytes_of_the_line(const std::string& input) {
  const std::size_t end = input.find_first_of("\n\x1a");
  return end == std::string::npos ? input.size() : end + 1;
}

// What the source gave beyond the line's bytes is what the reader says it
// read past them.  Since each read asks for no more than was read before it,
// or a first read's worth, that is at most as much again as the line.
void expect_read_past(const memory_source& in, const read_result& result) {
  std::string input;
  for (const std::string& piece : in.pieces) input += piece;
  if (result.status == read_status::line ||
      result.status == read_status::no_input) {
    const std::size_t line = bytes_of_the_line(input);
    EXPECT_EQ(in.consumed - result.read_past, line)
        << testing::PrintToString(input.substr(0, 40));
    EXPECT_LE(result.read_past, std::max(line, first_read))
        << testing::PrintToString(input.substr(0, 40));
  }
}

TEST_P(ReadTextLine, FiltersTheLine) {
  const read_case& c = GetParam();
  memory_source input{c.pieces};
  std::vector<unsigned char> buffer(text_buffer_size(small_capacity));
  const read_result result =
      read_text_line(input.source(), buffer.data(), small_capacity);
  ASSERT_EQ(result.status, c.status);
  if (c.status == read_status::line) {
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), result.size),
              c.line);
    EXPECT_EQ(buffer[result.size], 0);
  }
  expect_read_past(input, result);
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

// The text-stream rules, one byte at a time, for what the reader must match.
read_case read_as_text(const std::string& input, std::size_t capacity) {
  std::string line;
  for (const char c : input) {
    if (c == '\r') continue;
    if (c == '\n') return {{}, read_status::line, line};
    if (c == '\x1a') break;
    line += c;
    if (line.size() > capacity) return {{}, read_status::too_long, ""};
  }
  if (line.empty()) return {{}, read_status::no_input, ""};
  return {{}, read_status::line, line};
}

// The text streams move bytes with the vectors of the width that the decoder
// takes, where that width has ways of its own.
class ReadTextLineAtEachWidth : public EachVectorWidth {};
class WriteTextLineAtEachWidth : public EachVectorWidth {};
UNSHIFT_OVER_EACH_VECTOR_WIDTH(ReadTextLineAtEachWidth);
UNSHIFT_OVER_EACH_VECTOR_WIDTH(WriteTextLineAtEachWidth);

// Carriage returns and the bytes that end a line at every place of lines
// that span several vectors, in reads of every size, with what was read past
// the line.
TEST_P(ReadTextLineAtEachWidth, DropsCarriageReturnsWhereverTheyStand) {
  constexpr std::size_t capacity = 200;
  std::mt19937 random(20261213);
  for (int i = 0; i < 20000; ++i) {
    // Mostly letters, or mostly carriage returns, with a few line ends.
    const unsigned returns = 1 + random() % 3;
    std::string input(random() % 260, 'a');
    for (char& c : input) {
      const unsigned roll = random() % 64;
      c = roll < 16 * returns ? '\r'
          : roll == 63        ? '\n'
          : roll == 62        ? '\x1a'
                              : static_cast<char>('a' + roll % 26);
    }
    const std::size_t piece = 1 + random() % 300;
    memory_source in;
    for (std::size_t at = 0; at < input.size(); at += piece)
      in.pieces.push_back(input.substr(at, piece));
    std::vector<unsigned char> buffer(text_buffer_size(capacity));
    const read_result result =
        read_text_line(in.source(), buffer.data(), capacity);
    const read_case expected = read_as_text(input, capacity);
    ASSERT_EQ(result.status, expected.status) << testing::PrintToString(input);
    if (result.status == read_status::line) {
      ASSERT_EQ(
          std::string(reinterpret_cast<char*>(buffer.data()), result.size),
          expected.line)
          << testing::PrintToString(input);
      ASSERT_EQ(buffer[result.size], 0);
    }
    expect_read_past(in, result);
  }
}

TEST(ReadTextLineSource, StopsReadingOncePastTheCapacity) {
  memory_source endless{
      {std::string(4 * text_buffer_size(small_capacity), 'a')}};
  std::vector<unsigned char> buffer(text_buffer_size(small_capacity));
  EXPECT_EQ(
      read_text_line(endless.source(), buffer.data(), small_capacity).status,
      read_status::too_long);
  EXPECT_LE(endless.consumed, text_buffer_size(small_capacity));
}

// However full the line, a read has a block's room, so carriage returns
// after the line cost no more reads than any other bytes: a block's worth
// each, once the reads have grown.  With the longest line, they have grown
// past a block.
TEST(ReadTextLineSource, ReadsWholeBlocksOfCarriageReturns) {
  for (const std::size_t capacity : {small_capacity, std::size_t{1} << 20}) {
    const std::string line(capacity, 'a');
    const std::string returns(8 * capacity + 16 * text_block, '\r');
    const auto reads_to_grow = static_cast<std::size_t>(
        std::bit_width(std::max(capacity, text_block) / first_read));
    for (const std::string& input :
         {line + returns + "\n", returns + line + "\n"}) {
      memory_source in{{input}};
      std::vector<unsigned char> buffer(text_buffer_size(capacity));
      const read_result result =
          read_text_line(in.source(), buffer.data(), capacity);
      EXPECT_EQ(result.status, read_status::line);
      EXPECT_EQ(result.size, capacity);
      EXPECT_LE(in.reads, input.size() / text_block + reads_to_grow + 1);
    }
  }
}

// A line followed by much more input reads little of it, whatever the
// line's length, and a long line still takes few reads.
TEST(ReadTextLineSource, ReadsLittleMoreThanTheLine) {
  constexpr std::size_t capacity = std::size_t{1} << 20;
  const std::string after(4 * capacity, 'x');
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{15}, first_read - 1, first_read,
        3 * first_read + 5, std::size_t{200000}, capacity}) {
    SCOPED_TRACE(length);
    memory_source in{{std::string(length, 'a') + "\n" + after}};
    std::vector<unsigned char> buffer(text_buffer_size(capacity));
    const read_result result =
        read_text_line(in.source(), buffer.data(), capacity);
    ASSERT_EQ(result.status, read_status::line);
    EXPECT_EQ(result.size, length);
    expect_read_past(in, result);
    EXPECT_LE(in.reads, 2 + static_cast<std::size_t>(
                                std::bit_width(length / first_read)));
  }
  // A line that trickles in, a byte a read, as from a slow pipe: the reads
  // grow with what came, not with what was asked for.
  memory_source trickle{std::vector<std::string>(40, "a")};
  trickle.pieces.push_back("\n" + after);
  std::vector<unsigned char> buffer(text_buffer_size(capacity));
  const read_result result =
      read_text_line(trickle.source(), buffer.data(), capacity);
  ASSERT_EQ(result.status, read_status::line);
  EXPECT_EQ(result.size, 40U);
  expect_read_past(trickle, result);
}

TEST(ReadTextLineSource, FailureIsNotTheEndOfInput) {
  memory_source failing{{"sgd bzs"}, EIO};
  std::vector<unsigned char> buffer(text_buffer_size(small_capacity));
  const read_result result =
      read_text_line(failing.source(), buffer.data(), small_capacity);
  EXPECT_EQ(result.status, read_status::failed);
  EXPECT_EQ(result.error, EIO);
}

TEST(ReadTextLineSource, RetriesAnInterruptedRead) {
  memory_source interrupted{{"ab\n"}};
  interrupted.interrupt_first = true;
  std::vector<unsigned char> buffer(text_buffer_size(small_capacity));
  const read_result result =
      read_text_line(interrupted.source(), buffer.data(), small_capacity);
  EXPECT_EQ(result.status, read_status::line);
  EXPECT_EQ(result.size, 2U);
}

// Writes text from a buffer with just the room after it that
// write_text_line takes for the line end, so that the address sanitizer
// sees any read or write past it.
int write_line(memory_sink& out, const std::string& text) {
  std::vector<unsigned char> line(text.size() + 2);
  std::copy(text.begin(), text.end(), line.begin());
  return write_text_line(out.sink(), line.data(), text.size());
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

TEST_P(WriteTextLineAtEachWidth, WritesLongLinesWhole) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += i % 3 == 0 ? '\n' : 'a';
  const std::string all_feeds(100000, '\n');
  for (const std::string* t :
       std::vector<const std::string*>{&text, &all_feeds}) {
    memory_sink out;
    EXPECT_EQ(write_line(out, *t), 0);
    // Not EXPECT_EQ, whose report of two long texts of many lines would be
    // a line-by-line difference too large to make.
    EXPECT_TRUE(out.taken == expand_line_feeds(*t))
        << out.taken.size() << " bytes written";
  }
}

// Line feeds and zero bytes at every place of lines that span several
// vectors.
TEST_P(WriteTextLineAtEachWidth, PutsACarriageReturnBeforeEveryLineFeed) {
  std::mt19937 random(20261213);
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 100, 'a');
    for (char& c : text) {
      const unsigned roll = random() % 64;
      c = roll < 16 ? '\n' : roll == 63 ? '\0' : static_cast<char>(roll);
    }
    memory_sink out;
    ASSERT_EQ(write_line(out, text), 0);
    ASSERT_EQ(out.taken, expand_line_feeds(text.substr(0, text.find('\0'))))
        << testing::PrintToString(text);
  }
}

// Runs of line feeds of every length up to a few vectors, from every place
// of a vector, between other bytes: whole vectors of line feeds and the
// vectors at either end of a run.
TEST_P(WriteTextLineAtEachWidth, PutsACarriageReturnBeforeEveryLineFeedOfARun) {
  constexpr int most = 96;
  for (int before = 0; before < 40; ++before) {
    for (int run = 1; run <= most; ++run) {
      const std::string text =
          std::string(before, 'a') + std::string(run, '\n') + "bcd";
      memory_sink out;
      ASSERT_EQ(write_line(out, text), 0);
      ASSERT_EQ(out.taken, expand_line_feeds(text))
          << before << " bytes, then " << run << " line feeds";
    }
  }
}

// A line without a line feed, as nearly every line is, goes out in one write
// with its line end, however long.
TEST(WriteTextLine, WritesALineWithoutLineFeedsAtOnce) {
  for (const std::string& text :
       {std::string(), std::string(3 << 20, 'a'), "the cat\0\n\n"s}) {
    memory_sink out;
    EXPECT_EQ(write_line(out, text), 0);
    EXPECT_EQ(out.writes, 1U);
    EXPECT_EQ(out.taken, text.substr(0, text.find('\0')) + "\r\n");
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
