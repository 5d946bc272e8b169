#include "clue_word.h"

#include <cstring>

int contains_clue_word(const unsigned char* text, line_length length) {
  const char* const line = reinterpret_cast<const char*>(text);
  line_length position = 0;
  while (position < length) {
    // No clue word holds a zero byte, so a comparison stops at the latest at
    // text[length].
    for (const char* word : clue_words)
      if (std::strncmp(line + position, word, std::strlen(word)) == 0) return 1;
    ++position;
    while (!is_separator(text[position])) {
      if (position >= length) return 0;
      ++position;
    }
    ++position;
  }
  return 0;
}
