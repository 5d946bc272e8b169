/*
 * Checks the vector type against plain byte arithmetic. Operands are built as arrays, loaded into
 * vectors, put through one operation and stored back, and each resulting byte is compared with
 * what a scalar rule gives for the same lane. One set of operand pairs serves both tests: the
 * first runs a table of operations over it, the second uses only the first operand of each pair to
 * check how top bits are gathered into an integer.
 */
#include "byte_vector.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <vector>

namespace {

using lane_bytes = std::array<unsigned char, vector_bytes>;

byte_vector vector_of(const lane_bytes& bytes) { return load(bytes.data()); }

lane_bytes bytes_of(byte_vector vector) {
  lane_bytes bytes;
  store(bytes.data(), vector);
  return bytes;
}

// Pairs of operands: every pair of byte values once, each pair in a lane
// that moves with its first value so that every lane sees every value, and
// random vectors besides.
struct operand_pair {
  lane_bytes a;
  lane_bytes b;
};

// Byte a is the same in all lanes of a systematic pair, while b takes vector_bytes consecutive
// values. With 16 lanes, first 3 and from 32, i = 15 goes to lane 18 % 16 = 2 and puts 47 there.
// Since i + first runs through every remainder, no lane is left unset. The pairs come out once
// each because vector_bytes divides 256.
std::vector<operand_pair> operand_pairs() {
  std::vector<operand_pair> made;
  for (int first = 0; first < 256; ++first) {
    for (int from = 0; from < 256; from += vector_bytes) {
      operand_pair pair;
      for (int i = 0; i < vector_bytes; ++i) {
        const int lane = (i + first) % vector_bytes;
        pair.a[lane] = static_cast<unsigned char>(first);
        pair.b[lane] = static_cast<unsigned char>(from + i);
      }
      made.push_back(pair);
    }
  }
  // The fixed seed repeats the same vectors on every run with a given library. Unlike the pairs
  // above, these give a different values from lane to lane, so a mix-up between lanes of a can
  // show.
  std::mt19937 random(7);
  // The distribution is over int because the standard does not allow character types here.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int n = 0; n < 256; ++n) {
    operand_pair pair;
    for (unsigned char& b : pair.a)
      b = static_cast<unsigned char>(byte(random));
    for (unsigned char& b : pair.b)
      b = static_cast<unsigned char>(byte(random));
    made.push_back(pair);
  }
  return made;
}

// Each operation of the vector type beside what it must do to each lane.
struct lane_rule {
  const char* name;
  std::function<byte_vector(byte_vector, byte_vector)> vector;
  // The result is an int, as C++ promotes the bytes, and is cut to its low eight bits when
  // compared: 200 + 100 gives 300, which must match a lane of 44.
  std::function<int(unsigned char, unsigned char)> lane;
};

int mask(bool holds) { return holds ? 0xFF : 0x00; }
int as_signed_byte(unsigned char byte) {
  return byte < 0x80 ? byte : byte - 256;
}

TEST(ByteVector, EachOperationWorksLaneByLane) {
  const lane_rule rules[] = {
      {"a + b", [](byte_vector a, byte_vector b) { return a + b; },
       [](unsigned char a, unsigned char b) { return a + b; }},
      {"a - b", [](byte_vector a, byte_vector b) { return a - b; },
       [](unsigned char a, unsigned char b) { return a - b; }},
      {"a + 0x51", [](byte_vector a, byte_vector) { return a + 0x51; },
       [](unsigned char a, unsigned char) { return a + 0x51; }},
      {"'t' - a", [](byte_vector a, byte_vector) { return 't' - a; },
       [](unsigned char a, unsigned char) { return 't' - a; }},
      {"a & b | ~a", [](byte_vector a, byte_vector b) { return (a & b) | ~a; },
       [](unsigned char a, unsigned char b) { return (a & b) | ~a; }},
      {"a & 26", [](byte_vector a, byte_vector) { return a & 26; },
       [](unsigned char a, unsigned char) { return a & 26; }},
      {"a == b", [](byte_vector a, byte_vector b) { return as_mask(a == b); },
       [](unsigned char a, unsigned char b) { return mask(a == b); }},
      {"a == 0x0D",
       [](byte_vector a, byte_vector) { return as_mask(a == 0x0D); },
       [](unsigned char a, unsigned char) { return mask(a == 0x0D); }},
      {"a < b", [](byte_vector a, byte_vector b) { return as_mask(a < b); },
       [](unsigned char a, unsigned char b) { return mask(a < b); }},
      {"signed a < -52",
       [](byte_vector a, byte_vector) { return as_mask(as_signed(a) < -52); },
       [](unsigned char a, unsigned char) {
         // The bound is strict: 0xCC is -52 and gives 0x00, 0xCB is -53 and gives 0xFF.
         return mask(as_signed_byte(a) < -52);
       }},
      {"signed a > signed b",
       [](byte_vector a, byte_vector b) {
         return as_mask(as_signed(a) > as_signed(b));
       },
       [](unsigned char a, unsigned char b) {
         return mask(as_signed_byte(a) > as_signed_byte(b));
       }},
      {"signed a >= 'a'",
       [](byte_vector a, byte_vector) { return as_mask(as_signed(a) >= 'a'); },
       [](unsigned char a, unsigned char) {
         return mask(as_signed_byte(a) >= 'a');
       }},
      {"minimum", [](byte_vector a, byte_vector b) { return minimum(a, b); },
       [](unsigned char a, unsigned char b) { return b < a ? b : a; }},
      {"select by a's top bits",
       [](byte_vector a, byte_vector b) {
         return select(as_mask(as_signed(a) < 0), a, b);
       },
       [](unsigned char a, unsigned char b) { return a >= 0x80 ? a : b; }},
  };
  const std::vector<operand_pair> pairs = operand_pairs();
  for (const lane_rule& rule : rules) {
    for (const auto& [a, b] : pairs) {
      const lane_bytes got = bytes_of(rule.vector(vector_of(a), vector_of(b)));
      // The assertion ends the whole test at the first wrong lane, so a broken operation does not
      // report thousands of pairs. The braces around int print the operands as numbers, not
      // characters.
      for (int i = 0; i < vector_bytes; ++i)
        ASSERT_EQ(got[i], static_cast<unsigned char>(rule.lane(a[i], b[i])))
            << rule.name << " in lane " << i << " of " << int{a[i]} << ", "
            << int{b[i]};
    }
  }
}

// The byte order of the target must not show: bit i is byte i in memory.
TEST(ByteVector, BitsTakesTheTopBitOfEachByteInMemoryOrder) {
  for (int i = 0; i < vector_bytes; ++i) {
    lane_bytes one{};
    one[i] = 0x80;
    EXPECT_EQ(bits(vector_of(one)), 1U << i) << "byte " << i;
    lane_bytes all_but_one;
    // 0x7F has every bit but the top one set, so a result that looked at any lower bit would fail
    // here.
    all_but_one.fill(0xFF);
    all_but_one[i] = 0x7F;
    EXPECT_EQ(bits(vector_of(all_but_one)), all_bits & ~(1U << i))
        << "byte " << i;
  }
  for (const auto& [bytes, _] : operand_pairs()) {
    // The systematic pairs give only 0 or all_bits, as their lanes are equal; mixed patterns come
    // from the random ones.
    unsigned expected = 0;
    for (int i = 0; i < vector_bytes; ++i)
      expected |= static_cast<unsigned>(bytes[i] >> 7) << i;
    EXPECT_EQ(bits(vector_of(bytes)), expected);
    EXPECT_EQ(all(vector_of(bytes)), expected == all_bits);
  }
}

}  // namespace
