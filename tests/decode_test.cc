#include "decode.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "clue_word.h"
#include "plain_decoder.h"
#include "vector_widths.h"

namespace {

using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// The line with its terminating zero, as the decoder keeps it.
bytes line_of(const std::string& text) {
  bytes line(text.begin(), text.end());
  line.push_back(0);
  return line;
}

line_length length_of(const bytes& line) {
  return static_cast<line_length>(line.size() - 1);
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

// Every byte value over more passes than a line ever needs, pass by pass.
TEST(ByteCourse, FollowsTheShiftPasses) {
  for (unsigned value = 0; value < 256; ++value) {
    const auto read = static_cast<unsigned char>(value);
    unsigned char line[] = {read, 0};
    for (int passes = 0; passes <= 400; ++passes) {
      const unsigned char byte = line[0];
      const bool letter = byte >= 'a' && byte <= 'z';
      if (bound_for_letters(read)) {
        // A letter from letter_from on, in its place, and never a separator.
        ASSERT_EQ(letter, passes >= letter_from(read)) << value;
        if (letter) {
          ASSERT_EQ(byte - 'a', place_after(read, passes)) << value;
        }
        ASSERT_FALSE(is_separator(byte)) << value;
      } else {
        // A separator from separator_from on, and never a letter.
        ASSERT_EQ(is_separator(byte), passes >= separator_from(read)) << value;
        ASSERT_FALSE(letter) << value;
        ASSERT_LE(separator_from(read), 165);
      }
      shift_line(line, 1);
      ASSERT_EQ(line[1], 0);
    }
  }
}

// Lines of every length up to a few vectors, so that the last partial vector
// is met at every size: one of all byte values, and one of lower-case letters
// and separators only, which most lines are and which take a shorter way.
class ApplyPasses : public EachVectorWidth {};

TEST_P(ApplyPasses, EqualsThatManyShiftPasses) {
  for (const bool any_byte : {true, false}) {
    for (line_length length = 0; length <= 300;
         length += length < 40 ? 1 : 37) {
      bytes read(static_cast<std::size_t>(length) + 1, 0);
      for (line_length i = 0; i < length; ++i) {
        const int value = i * 97 + length;
        read[static_cast<std::size_t>(i)] = static_cast<unsigned char>(
            any_byte ? value % 256
                     : "abcdefghijklmnopqrstuvwxyz. "[value % 28]);
      }
      bytes shifted = read;
      for (int passes = 0; passes <= 255; ++passes) {
        bytes applied = read;
        apply_passes(applied.data(), length, passes);
        ASSERT_EQ(applied, shifted) << "length " << length << ", " << passes;
        shift_line(shifted.data(), length);
      }
    }
  }
}

UNSHIFT_OVER_EACH_VECTOR_WIDTH(ApplyPasses);

struct decode_case {
  std::string line;
  int passes;  // 0 where no pass brings a clue word
  std::string decoded;
};

void PrintTo(const decode_case& c, std::ostream* os) {
  *os << testing::PrintToString(c.line);
}

class DecodeLine : public testing::TestWithParam<decode_case> {};

// With each width of vectors that runs here.
TEST_P(DecodeLine, StopsAtTheFirstPassWithAClueWord) {
  const decode_case& c = GetParam();
  for (int width = 0; width < vector_widths(); ++width) {
    if (!vector_width_runs_here(width)) continue;
    SCOPED_TRACE(std::to_string(vector_width_bytes(width)) + "-byte vectors");
    use_vector_width(width);
    bytes line = line_of(c.line);
    EXPECT_EQ(decode_line(line.data(), length_of(line)), c.passes);
    if (c.passes != 0) {
      EXPECT_EQ(line, line_of(c.decoded));
    }
  }
  use_vector_width(0);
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
        // And over one found first, screened far past it.
        decode_case{"qeb " + std::string(300, 'b') + " sgd.", 1,
                    "rfc " + std::string(300, 'c') + " the."},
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

// The cases where the answer depends on bytes that arrive late, so that no
// one state of the line shows all of it.
INSTANTIATE_TEST_SUITE_P(
    LateBytes, DecodeLine,
    testing::Values(
        // The letters fit in passes 1, 27, 53 and so on; the bytes in front
        // become spaces in passes 1, 2 and 3, so only from pass 3 on is
        // "sgd" a word start.
        decode_case{"a\x1f\x1e\x1dsgd bzs", 27, "b   the cat"},
        // The letters fit from pass 27 on.  In front, two spaces and a byte
        // that becomes one in pass 33: an even run in pass 27, odd in 53.
        decode_case{"a\xff  Ygd bzs", 53, "b   the cat"},
        // With one space the run is odd in pass 27 already.  With a byte
        // that becomes a space in pass 1 instead of 0xFF, it is even for
        // good (under NoClueWord).
        decode_case{"a\xff Ygd bzs", 27, "b\x1a the cat"},
        // At the start of the line the run counts one more.
        decode_case{"\x1f\x1fsgd bzs", 1, "  the cat"},
        // Letters that arrive late: a digit, '/', '@' and '`'.
        decode_case{"0ro ", 68, "the "}, decode_case{"/qn.", 69, "the."},
        decode_case{"@he ", 52, "the "}, decode_case{"`nk ", 20, "the "},
        // 0xFF at the answer pass, and 0x00, which ends the line written.
        decode_case{"sgd \xfe", 1, "the \xff"},
        decode_case{"\xfe sgd.", 1, "\xff the."},
        decode_case{"sgd \xff", 1, "the \0"s},
        // Clue words with the period, and near the line's end, where the
        // screen leaves the last positions to be tested one by one.
        decode_case{"sghr.", 1, "this."}, decode_case{"a.sgzs.", 1, "b.that."},
        decode_case{std::string(28, 'b') + " sgd.", 1,
                    std::string(28, 'c') + " the."},
        decode_case{std::string(20, 'b') + " sgd.", 1,
                    std::string(20, 'c') + " the."},
        decode_case{"{{{{sgd{", 183, "    the "}));

INSTANTIATE_TEST_SUITE_P(NoClueWord, DecodeLine,
                         testing::Values(decode_case{"", 0, ""},
                                         decode_case{"hello world", 0, ""},
                                         decode_case{"sgd", 0, ""},
                                         decode_case{"Sgd bzs", 0, ""},
                                         decode_case{"The cat", 0, ""},
                                         decode_case{"dmc. sgd bzs", 0, ""},
                                         decode_case{" sgd bzs", 0, ""},
                                         decode_case{"\x1fsgd bzs", 0, ""},
                                         decode_case{"a\x1f Ygd bzs", 0, ""},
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

  // A clue word with separators before it, set back so that a given pass
  // brings it round.  Its letters are sometimes bytes that become letters
  // late, and the bytes before it and its separator sometimes bytes that
  // become separators late, so that the run in front changes over passes.
  void plant(std::string& text) {
    std::string word =
        clue_words[pick(static_cast<int>(std::size(clue_words)))];
    const int pass = pick(4) == 0 ? 150 + pick(41) : 1 + pick(60);
    for (char& c : word) c = static_cast<char>(set_back(c, pass));
    std::string before(static_cast<std::size_t>(pick(5)), ' ');
    for (char& c : before) c = static_cast<char>(bound_for_separator());
    const std::string planted = before + word;
    std::size_t at =
        static_cast<std::size_t>(pick(static_cast<int>(text.size())));
    // Around the boundaries of the decoder's vectors.
    if (pick(3) == 0)
      at = static_cast<std::size_t>(16) * static_cast<std::size_t>(pick(8)) +
           static_cast<std::size_t>(pick(4));
    if (at >= text.size()) return;
    text.replace(at, std::min(planted.size(), text.size() - at), planted);
  }

  // A byte that is `c` after `pass` passes.
  unsigned char set_back(char c, int pass) {
    if (c == ' ' || c == '.') {
      if (pick(2) == 0) return static_cast<unsigned char>(c);
      // A byte that arrives at the separator in or before the pass.
      for (;;) {
        const unsigned char byte = bound_for_separator();
        if (separator_from(byte) <= pass &&
            (byte >= '!' && byte <= '.') == (c == '.'))
          return byte;
      }
    }
    const int place = c - 'a';
    if (pick(3) == 0) {
      // From '/' to '`': 'a' after 'a' - byte passes.
      for (int tries = 0; tries < 10; ++tries) {
        const auto byte = static_cast<unsigned char>('/' + pick('a' - '/'));
        if (letter_from(byte) <= pass && place_after(byte, pass) == place)
          return byte;
      }
    }
    return static_cast<unsigned char>('a' + (place + 26 * 8 - pass) % 26);
  }

  unsigned char bound_for_separator() {
    static const std::string_view bytes =
        "  ..\x1f\x1e\x1d\x01-,!\xff\x80{\x7f";
    return static_cast<unsigned char>(
        bytes[static_cast<std::size_t>(pick(static_cast<int>(bytes.size())))]);
  }

  std::mt19937 random_;
};

// One clue word in a long line with no other separator, moved through every
// position of its first ten thousand bytes, and through the last few hundred
// of lines of every length up to a few hundred.
class FindsAClueWord : public EachVectorWidth {};

TEST_P(FindsAClueWord, WhereverItStands) {
  for (const std::string word : {" sgd ", ".sgzs.", " sghr."}) {
    for (std::size_t at = 1; at < 10000; ++at) {
      std::string text(12000, 'b');
      text.replace(at, word.size(), word);
      bytes line = line_of(text);
      ASSERT_EQ(decode_line(line.data(), length_of(line)), 1)
          << word << " at " << at;
    }
    for (std::size_t length = word.size(); length < 400; ++length) {
      for (std::size_t at = 0; at + word.size() <= length; ++at) {
        std::string text(length, 'b');
        text.replace(at, word.size(), word);
        bytes line = line_of(text);
        // At position 0 the word has no separator in front of it to make it
        // odd: the one counted before the line makes the run even.
        ASSERT_EQ(decode_line(line.data(), length_of(line)), at == 0 ? 0 : 1)
            << word << " at " << at << " of " << length;
      }
    }
  }
}

UNSHIFT_OVER_EACH_VECTOR_WIDTH(FindsAClueWord);

class DecodeLineDifferential : public EachVectorWidth {};

TEST_P(DecodeLineDifferential, AgreesWithThePlainPasses) {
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

UNSHIFT_OVER_EACH_VECTOR_WIDTH(DecodeLineDifferential);
