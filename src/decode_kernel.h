// The decoder's screen, its look at the letters and its rendering, for the
// vectors of byte_vector_lanes.h in the namespace that includes this: one
// source for every width that the decoder is built for.  No include guard,
// so; decode.cc includes it once for each width, after the rules that every
// width shares.  With UNSHIFT_RENDERER_ALONE defined, the rendering alone,
// for a width whose screen would not pay.

// '/' to 'z' are the bytes from -128 to -53 once 0x51 is added.  The scalar
// test is the header's, kept in view beside this one.
using ::bound_for_letters;
byte_vector bound_for_letters(byte_vector bytes) {
  return as_mask(as_signed(bytes + 0x51) < -52);
}

#if !defined(UNSHIFT_RENDERER_ALONE)
// For bytes a and b from '/' to 'z', b - a lies within 75 either way, and
// with 78 added three steps take it to (b - a) modulo 26, which is the number
// of places that b is ahead of a in the alphabet once both are letters.
// Other pairs end at some value; callers test no more than they must.
byte_vector places_apart(byte_vector a, byte_vector b) {
  byte_vector apart = b - a + 3 * letters;
  apart = minimum(apart, apart - 104);
  apart = minimum(apart, apart - 52);
  return minimum(apart, apart - 26);
}

constexpr unsigned char places_apart(char a, char b) {
  return static_cast<unsigned char>((b - a + 3 * letters) % letters);
}

// The first pass that makes a byte from '/' to 'z' the lead letter is the
// lead letter minus the byte, or 26 more for the bytes from the lead letter
// on; at the most, this many.
constexpr int latest_lead_pass = std::max(lead - '/', letters);
static_assert(latest_lead_pass < std::numeric_limits<signed char>::max(),
              "may_start_clue_word compares these passes as signed bytes");

// The places that a clue word's third letter is ahead of its first.
template <std::size_t word>
constexpr unsigned char third_apart =
    places_apart(lead, spelled_clue_words[word].spelling[2]);

// 0xFF where `apart` is the third_apart of some clue word.
template <std::size_t... word>
byte_vector some_third_apart(byte_vector apart,
                             std::index_sequence<word...> /*words*/) {
  return (as_mask(apart == third_apart<word>) | ...);
}

// 0xFF for each position from `at` on whose byte and the next, if both are
// bound for the letters, become the two letters that begin every clue word
// at the same pass, whose byte two on is as far ahead in the alphabet as
// some clue word's third letter, and at which the first pass that brings the
// lead letter comes before `before`.  With the third letter about one start
// in two hundred passes at random, where one in 26 did with two, few enough
// for a branch on what passes to be foreseen.  Reads at[0] to
// at[vector_bytes + 1].
byte_vector may_start_clue_word(const unsigned char* at, signed char before) {
  const byte_vector first = load(at);
  const byte_vector past_lead = as_mask(as_signed(first) >= lead);
  const byte_vector lead_from = lead - first + (past_lead & letters);
  return as_mask(places_apart(first, load(at + 1)) ==
                 places_apart(lead, second)) &
         some_third_apart(
             places_apart(first, load(at + 2)),
             std::make_index_sequence<spelled_clue_words.size()>{}) &
         as_mask(as_signed(lead_from) < before);
}

// Bit i set: from the third on, the letters from position at + i fit a clue
// word of fewest_letters (in `shorter`) or of most_letters (in `longer`) at
// the pass that makes the byte there the lead letter, as far as their places
// in the alphabet go.  Reads at[0] to at[vector_bytes + most_letters - 2].
struct word_fits {
  explicit word_fits(const unsigned char* at) {
    const byte_vector first = load(at);
    for (std::size_t k = 2; k < most_letters; ++k)
      apart[k] = places_apart(first, load(at + k));
    add(std::make_index_sequence<spelled_clue_words.size()>{});
  }

  // One clue word after another, laid out by the compiler, so that each
  // word's letters are constants to compare with.
  template <std::size_t... word>
  void add(std::index_sequence<word...> /*words*/) {
    (add_word<word>(), ...);
  }

  template <std::size_t word>
  void add_word() {
    constexpr std::string_view spelling = spelled_clue_words[word].spelling;
    byte_vector fit = ~byte_vector{};
    for (std::size_t k = 2; k < spelling.size(); ++k)
      fit &= as_mask(apart[k] == places_apart(lead, spelling[k]));
    (spelling.size() == fewest_letters ? shorter : longer) |= bits(fit);
  }

  byte_vector apart[most_letters]{};
  vector_bits shorter = 0;
  vector_bits longer = 0;
};

constexpr int word_bits = std::numeric_limits<std::uint64_t>::digits;
static_assert(word_bits % vector_bytes == 0,
              "letter_bits fills a word with the bits of whole vectors");

// Bit j set: at[j] is bound for the letters, for j below word_bits.
std::uint64_t letter_bits(const unsigned char* at) {
  std::uint64_t found = 0;
  for (int from = 0; from < word_bits; from += vector_bytes)
    found |= std::uint64_t{bits(bound_for_letters(load(at + from)))} << from;
  return found;
}

// Where a clue word stands first: the pass, or no_pass.
int first_pass(const unsigned char* line, line_length length) {
  int first = length > 0 ? first_pass_at(line, 0, length, no_pass) : no_pass;
  // Positions are screened a group at a time, from the bits of a word that
  // say which bytes from position - 1 on are bound for the letters.  A clue
  // word after position 0 is such bytes between two that are not, which the
  // bits show without arithmetic; only where that shape turns up do the
  // bytes themselves get a look.  A position needs the bit of the byte
  // before it, and those of a longest clue word and its separator.
  constexpr int bits_before = 1;
  constexpr int bits_per_position =
      bits_before + static_cast<int>(most_letters) + 1;
  constexpr int group = word_bits - (bits_per_position - 1);
  static_assert(group > 0, "a position's bits fit in a word");
  constexpr std::uint64_t in_group = (std::uint64_t{1} << group) - 1;
  // The loop reads as far as line[position + reach], which must not pass
  // line[length]: the letter bits up to line[position - bits_before +
  // word_bits - 1], and the looks, which take a vector from each multiple of
  // vector_bytes in the group, up to the last letter of a longest clue word
  // a vector on (word_fits), or its third (may_start_clue_word).
  constexpr int last_look = (group - 1) / vector_bytes * vector_bytes;
  constexpr int reach = std::max(
      word_bits - 1 - bits_before,
      last_look + (vector_bytes - 1) +
          static_cast<int>(std::max(most_letters - 1, std::size_t{2})));
  line_length position = 1;
  for (; length - position >= reach && first != first_of_passes;
       position += group) {
    // Bit j: line[position - 1 + j] is bound for the letters.
    const std::uint64_t letter = letter_bits(line + position - bits_before);
    // No word ends among letters alone.
    if (letter == ~std::uint64_t{0}) continue;
    // Bit j: the byte k places after position + j is bound for the letters.
    const auto after = [letter](std::size_t k) {
      return letter >> (k + bits_before);
    };
    // Bit j: a byte bound for a separator before position + j, `size` bytes
    // bound for the letters from there on, and one bound for a separator.
    const auto words_of = [&](std::size_t size) {
      std::uint64_t shape = ~letter & in_group;
      for (std::size_t k = 0; k < size; ++k) shape &= after(k);
      return shape & ~after(size);
    };
    const std::uint64_t short_words = words_of(fewest_letters);
    const std::uint64_t long_words = words_of(most_letters);
    if ((short_words | long_words) == 0) continue;
    // may_start_clue_word takes `first` as a signed byte, which changes no
    // answer: the passes it compares with it are at most latest_lead_pass.
    const auto before = static_cast<signed char>(
        std::min(first, int{std::numeric_limits<signed char>::max()}));
    // The first look, at each part of the group that holds a word's shape,
    // and then one branch on what it found for the whole group: on English
    // nearly every group holds a short word, and a branch on each part's
    // look was not to be foreseen.
    const std::uint64_t words = short_words | long_words;
    std::uint64_t may_start = 0;
    for (int from = 0; from < group; from += vector_bytes)
      if (((words >> from) & all_bits) != 0)
        may_start |= std::uint64_t{bits(
                         may_start_clue_word(line + position + from, before))}
                     << from;
    const std::uint64_t starts = words & may_start;
    if (starts == 0) continue;
    for (int from = 0; from < group; from += vector_bytes) {
      const auto part = [from](std::uint64_t words) {
        return static_cast<vector_bits>(words >> from) & all_bits;
      };
      vector_bits found = part(starts);
      if (found == 0) continue;
      const line_length at = position + from;
      const word_fits fits(line + at);
      found &=
          (fits.shorter & part(short_words)) | (fits.longer & part(long_words));
      for (; found != 0; found &= found - 1)
        first =
            first_pass_at(line, at + std::countr_zero(found), length, first);
    }
  }
  for (; position < length && first != first_of_passes; ++position)
    if (!bound_for_letters(line[position - 1]))
      first = first_pass_at(line, position, length, first);
  return first;
}

#endif

// What a number of passes, up to 255, makes of the bytes of a vector.
struct renderer {
  explicit renderer(int passes)
      : passes(static_cast<unsigned char>(passes)),
        turn(static_cast<unsigned char>(passes % letters)),
        letter_threshold(
            static_cast<unsigned char>(std::max(0, letter_from('/') - passes))),
        slash_turn(static_cast<unsigned char>(
            (passes - letter_from('/') + 8 * letters) % letters)) {}

  byte_vector operator()(byte_vector bytes) const {
    // Most lines hold nothing but lower-case letters and separators.
    const byte_vector letter = as_mask(as_signed(bytes + 0x1F) < -102);
    if (all(letter)) return wrap_past_z(bytes + turn);
    if (!all(letter | as_mask(bytes == ' ') | as_mask(bytes == '.')))
        [[unlikely]]
      return any_bytes(bytes);
    return wrap_past_z(bytes + (letter & turn));
  }

  // Letters moved on by the turn, with those past 'z' taken back by 26;
  // separators stay below 'z', and nothing leaves the signed range when 0x14
  // is taken off.
  static byte_vector wrap_past_z(byte_vector moved) {
    const byte_vector past_z = as_mask(as_signed(moved - 0x14) > 'z' - 0x14);
    return moved - (past_z & letters);
  }

  byte_vector any_bytes(byte_vector bytes) const {
    // Bound for the letters: the place of '/' + x in the alphabet after the
    // passes is x + slash_turn modulo 26, for x at most 75.
    const byte_vector x = bytes - '/';
    const byte_vector to_letter = bound_for_letters(bytes);
    byte_vector place = x + slash_turn;
    place = minimum(place, place - 52);
    place = minimum(place, place - 26);
    const byte_vector letter_there =
        as_mask(as_signed(x) >= static_cast<signed char>(letter_threshold));
    // Bound for a separator: '!' + z reaches the period after 13 - z passes,
    // for z at most 13; every other byte reaches the space after as many
    // passes as it lies below 0x20 modulo 256, which is ~z.
    const byte_vector z = bytes - '!';
    const byte_vector to_period = as_mask(as_signed(bytes + 0x5F) < -114);
    const byte_vector distance = select(to_period, 13 - z, ~z);
    const byte_vector separator_there =
        as_mask(minimum(distance, byte_vector{} + passes) == distance);
    const byte_vector there = select(to_letter, letter_there, separator_there);
    const byte_vector settled =
        select(to_letter, place + 'a', (to_period & 14) + ' ');
    return select(there, settled, bytes + passes);
  }

  unsigned char passes;
  unsigned char turn;
  unsigned char letter_threshold;
  unsigned char slash_turn;
};

// Leaves line[0, length) as `passes` passes would, a vector at a time.
void apply_passes(unsigned char* line, line_length length, int passes) {
  const renderer after(passes);
  line_length done = 0;
  for (; length - done >= vector_bytes; done += vector_bytes)
    store(line + done, after(load(line + done)));
  if (done < length) {
    unsigned char last[vector_bytes] = {};
    const auto rest = static_cast<std::size_t>(length - done);
    std::memcpy(last, line + done, rest);
    store(last, after(load(last)));
    std::memcpy(line + done, last, rest);
  }
}
