#ifndef UNSHIFT_BYTE_VECTOR_PLAIN_H
#define UNSHIFT_BYTE_VECTOR_PLAIN_H

// Sixteen bytes as an array, with the operators of the vector extension that
// GCC and clang share written as loops over the lanes, in standard C++ alone:
// for compilers without the extension, and for targets without 16-byte
// vector registers, where the extension's code would be taken apart into
// bytes by the compiler anyway.  A scalar operand stands for a vector with it
// in every lane, converted to the lane type; arithmetic wraps; a comparison
// gives -1 in each lane where it holds and 0 elsewhere, as signed bytes.

#include <concepts>
#include <type_traits>

inline constexpr int vector_bytes = 16;

template <typename Lane>
struct lanes {
  Lane lane[vector_bytes];
};

using byte_vector = lanes<unsigned char>;
using signed_byte_vector = lanes<signed char>;

namespace plain_vector_detail {

template <typename T>
struct lane_type {};
template <typename Lane>
struct lane_type<lanes<Lane>> {
  using type = Lane;
};

template <typename T>
concept vector = requires {
  typename lane_type<T>::type;
};

// At least one operand is a vector, and the other is one or a scalar.
template <typename A, typename B>
concept operands = (vector<A> || vector<B>)&&(vector<A> || std::integral<A>)&&(
    vector<B> || std::integral<B>);

template <typename A, typename B>
using lane_of = typename lane_type<std::conditional_t<vector<A>, A, B>>::type;

template <typename Lane, typename Operand>
constexpr Lane at(const Operand& operand, int i) {
  if constexpr (vector<Operand>)
    return operand.lane[i];
  else
    return static_cast<Lane>(operand);
}

template <typename A, typename B, typename Operation>
constexpr auto each(const A& a, const B& b, Operation operation) {
  using Lane = lane_of<A, B>;
  lanes<Lane> result{};
  for (int i = 0; i < vector_bytes; ++i)
    result.lane[i] =
        static_cast<Lane>(operation(at<Lane>(a, i), at<Lane>(b, i)));
  return result;
}

template <typename A, typename B, typename Comparison>
constexpr signed_byte_vector compare(const A& a, const B& b,
                                     Comparison comparison) {
  using Lane = lane_of<A, B>;
  signed_byte_vector result{};
  for (int i = 0; i < vector_bytes; ++i)
    result.lane[i] = comparison(at<Lane>(a, i), at<Lane>(b, i)) ? -1 : 0;
  return result;
}

}  // namespace plain_vector_detail

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr auto operator+(const A& a, const B& b) {
  return plain_vector_detail::each(a, b, [](int x, int y) { return x + y; });
}

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr auto operator-(const A& a, const B& b) {
  return plain_vector_detail::each(a, b, [](int x, int y) { return x - y; });
}

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr auto operator&(const A& a, const B& b) {
  return plain_vector_detail::each(a, b, [](int x, int y) { return x & y; });
}

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr auto operator|(const A& a, const B& b) {
  return plain_vector_detail::each(a, b, [](int x, int y) { return x | y; });
}

template <typename Lane>
constexpr lanes<Lane> operator~(const lanes<Lane>& a) {
  return plain_vector_detail::each(a, 0, [](int x, int) { return ~x; });
}

template <typename Lane>
constexpr lanes<Lane>& operator&=(lanes<Lane>& a, const lanes<Lane>& b) {
  return a = a & b;
}

template <typename Lane>
constexpr lanes<Lane>& operator|=(lanes<Lane>& a, const lanes<Lane>& b) {
  return a = a | b;
}

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr signed_byte_vector operator==(const A& a, const B& b) {
  return plain_vector_detail::compare(a, b,
                                      [](int x, int y) { return x == y; });
}

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr signed_byte_vector operator<(const A& a, const B& b) {
  return plain_vector_detail::compare(a, b, [](int x, int y) { return x < y; });
}

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr signed_byte_vector operator>(const A& a, const B& b) {
  return plain_vector_detail::compare(a, b, [](int x, int y) { return x > y; });
}

template <typename A, typename B>
requires plain_vector_detail::operands<A, B>
constexpr signed_byte_vector operator>=(const A& a, const B& b) {
  return plain_vector_detail::compare(a, b,
                                      [](int x, int y) { return x >= y; });
}

inline byte_vector minimum(byte_vector a, byte_vector b) {
  return plain_vector_detail::each(a, b,
                                   [](int x, int y) { return y < x ? y : x; });
}

// One bit for each byte of a mask, bit i for byte i.
inline unsigned bits(byte_vector mask) {
  unsigned found = 0;
  for (int i = 0; i < vector_bytes; ++i)
    found |= static_cast<unsigned>(mask.lane[i] >> 7) << i;
  return found;
}

#endif
