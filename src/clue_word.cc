#include "clue_word.h"

#include <cstring>

namespace {

bool clue_word_at(const unsigned char* text, std::int32_t position,
                  std::int32_t length) {
  for (const char* word : clue_words) {
    const std::size_t size = std::strlen(word);
    // No clue word holds a zero byte and text[length] is zero, so a match
    // lies wholly inside the line; checking that first keeps the comparison
    // from reading past the terminating zero.
    if (size <= static_cast<std::size_t>(length - position) &&
        std::memcmp(text + position, word, size) == 0)
      return true;
  }
  return false;
}

}  // namespace

int contains_clue_word(const unsigned char* text, std::int32_t length) {
  std::int32_t position = 0;
  while (position < length) {
    if (clue_word_at(text, position, length)) return 1;
    do
      ++position;
    while (position < length && !is_separator(text[position]));
    if (position == length) return 0;
    ++position;
  }
  return 0;
}
