#include "plain_decoder.h"

#include <cstring>

namespace {

const char* const words[] = {"this ", "that ", "the ",
                             "this.", "that.", "the."};

bool separator(unsigned char byte) { return byte == ' ' || byte == '.'; }

}  // namespace

void plain_shift_line(unsigned char* line, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    if (separator(line[i])) continue;
    ++line[i];
    if (line[i] == '{') line[i] = 'a';
  }
}

int plain_contains_clue_word(const unsigned char* text, std::int32_t length) {
  std::int32_t position = 0;
  for (;;) {
    if (position >= length) return 0;
    for (const char* word : words)
      if (std::strncmp(reinterpret_cast<const char*>(text) + position, word,
                       std::strlen(word)) == 0)
        return 1;
    ++position;
    while (!separator(text[position])) {
      if (position >= length) return 0;
      ++position;
    }
    ++position;
  }
}

int plain_decode_line(unsigned char* line, std::int32_t length) {
  int passes = 26;
  for (std::int32_t i = 0; i < length; ++i)
    if (!separator(line[i]) && (line[i] < 'a' || line[i] > 'z')) passes = 190;
  for (int pass = 1; pass <= passes; ++pass) {
    plain_shift_line(line, length);
    if (plain_contains_clue_word(line, length)) return pass;
  }
  return 0;
}
