// Sixteen bytes in machine words, with the operators of the vector extension
// that GCC and clang share, in standard C++ alone: for compilers without the
// extension, and for targets without 16-byte vector registers.  Each word is
// worked on as lanes of bytes, with no carry or borrow let across a lane's
// edge.  A scalar operand stands for a vector with it in every lane,
// converted to a byte; arithmetic wraps; a comparison gives 0xFF in each
// lane where it holds and 0x00 elsewhere, typed as signed bytes.  Part of
// byte_vector_lanes.h, for the baseline width alone.

static_assert(UNSHIFT_VECTOR_BYTES == 16, "machine words make 16 bytes");
inline constexpr int vector_bytes = 16;

// As wide as the target's general registers, on every target that matters.
using lane_word = std::size_t;
inline constexpr int lane_words = vector_bytes / sizeof(lane_word);
static_assert(vector_bytes % sizeof(lane_word) == 0,
              "a vector is a whole number of words");
static_assert(top_bits_hold_for_every_pattern<lane_word>());

// Unsigned and signed bytes differ only in how they compare.
template <bool is_signed>
struct word_lanes {
  lane_word word[lane_words];
};

using byte_vector = word_lanes<false>;
using signed_byte_vector = word_lanes<true>;

namespace word_lane {

constexpr lane_word ones = ~lane_word{0} / 0xFF;  // 0x01 in every lane
constexpr lane_word tops = ones * 0x80;
constexpr lane_word rest = ~tops;

template <typename T>
constexpr bool is_vector = false;
template <bool is_signed>
constexpr bool is_vector<word_lanes<is_signed>> = true;

// Two vectors of one type, or a vector and a scalar: as with the vector
// extension, unsigned and signed vectors do not mix.
template <typename A, typename B>
concept operands = (is_vector<A> && std::is_same_v<A, B>) ||
                   (is_vector<A> && std::integral<B>) ||
                   (std::integral<A> && is_vector<B>);

template <typename A, typename B>
struct result_of {
  using type = A;
};
template <std::integral A, typename B>
struct result_of<A, B> {
  using type = B;
};

template <typename Operand>
constexpr lane_word word_of(const Operand& operand, int i) {
  if constexpr (is_vector<Operand>)
    return operand.word[i];
  else
    return ones * static_cast<unsigned char>(operand);
}

template <typename A, typename B, typename Operation>
constexpr auto each(const A& a, const B& b, Operation operation) {
  typename result_of<A, B>::type result{};
  for (int i = 0; i < lane_words; ++i)
    result.word[i] = operation(word_of(a, i), word_of(b, i));
  return result;
}

constexpr lane_word add(lane_word a, lane_word b) {
  return ((a & rest) + (b & rest)) ^ ((a ^ b) & tops);
}

// The top bit of each lane of a, set, less the rest of b's lane, cannot
// borrow from the next lane.
constexpr lane_word subtract(lane_word a, lane_word b) {
  return ((a | tops) - (b & rest)) ^ ((a ^ ~b) & tops);
}

// A lane's top bit set to 0xFF, clear to 0x00.
constexpr lane_word widen(lane_word top) { return (top - (top >> 7)) | top; }

constexpr lane_word equal(lane_word a, lane_word b) {
  const lane_word apart = a ^ b;
  const lane_word nonzero = ((apart & rest) + rest) | apart;
  return widen(~nonzero & tops);
}

// The borrow out of each lane of a - b.
constexpr lane_word below(lane_word a, lane_word b) {
  const lane_word borrow = (~a & b) | (~(a ^ b) & subtract(a, b));
  return widen(borrow & tops);
}

// Signed bytes order as unsigned ones do with their top bits turned over.
template <bool is_signed>
constexpr lane_word less(lane_word a, lane_word b) {
  constexpr lane_word flip = is_signed ? tops : 0;
  return below(a ^ flip, b ^ flip);
}

// A comparison works each lane as an operation does, but gives signed bytes.
template <typename A, typename B, typename Comparison>
constexpr signed_byte_vector compare(const A& a, const B& b,
                                     Comparison comparison) {
  return std::bit_cast<signed_byte_vector>(each(a, b, comparison));
}

template <typename A, typename B>
constexpr bool signed_lanes = std::is_same_v<A, signed_byte_vector> ||
                              std::is_same_v<B, signed_byte_vector>;

}  // namespace word_lane

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr auto operator+(const A& a, const B& b) {
  return word_lane::each(a, b, word_lane::add);
}

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr auto operator-(const A& a, const B& b) {
  return word_lane::each(a, b, word_lane::subtract);
}

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr auto operator&(const A& a, const B& b) {
  return word_lane::each(a, b, [](lane_word x, lane_word y) { return x & y; });
}

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr auto operator|(const A& a, const B& b) {
  return word_lane::each(a, b, [](lane_word x, lane_word y) { return x | y; });
}

template <bool is_signed>
constexpr word_lanes<is_signed> operator~(const word_lanes<is_signed>& a) {
  return word_lane::each(a, 0, [](lane_word x, lane_word) { return ~x; });
}

template <bool is_signed>
constexpr word_lanes<is_signed>& operator&=(word_lanes<is_signed>& a,
                                            const word_lanes<is_signed>& b) {
  return a = a & b;
}

template <bool is_signed>
constexpr word_lanes<is_signed>& operator|=(word_lanes<is_signed>& a,
                                            const word_lanes<is_signed>& b) {
  return a = a | b;
}

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr signed_byte_vector operator==(const A& a, const B& b) {
  return word_lane::compare(a, b, word_lane::equal);
}

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr signed_byte_vector operator<(const A& a, const B& b) {
  return word_lane::compare(a, b,
                            word_lane::less<word_lane::signed_lanes<A, B>>);
}

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr signed_byte_vector operator>(const A& a, const B& b) { return b < a; }

template <typename A, typename B>
requires word_lane::operands<A, B>
constexpr signed_byte_vector operator>=(const A& a, const B& b) {
  return ~(a < b);
}

inline byte_vector minimum(byte_vector a, byte_vector b) {
  return word_lane::each(a, b, [](lane_word x, lane_word y) {
    const lane_word y_first = word_lane::less<false>(y, x);
    return (y_first & y) | (~y_first & x);
  });
}

// One bit for each byte of a mask, bit i for byte i.
inline unsigned bits(byte_vector mask) {
  unsigned found = 0;
  for (int i = 0; i < lane_words; ++i)
    found |= top_bits(mask.word[i]) << (sizeof(lane_word) * i);
  return found;
}
