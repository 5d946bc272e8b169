#include "decode.h"

#include <algorithm>
#include <array>

#include "clue_word.h"

namespace {

constexpr int letters = 26;

// The passes a byte needs before it is a lower-case letter or a separator.
constexpr int passes_to_settle(unsigned byte) {
  if (byte == ' ' || byte == '.' || (byte >= 'a' && byte <= 'z')) return 0;
  if (byte < ' ') return ' ' - byte;
  if (byte < '.') return '.' - byte;
  if (byte < 'a') return 'a' - byte;
  return 0x100 + ' ' - byte;
}

constexpr std::array<unsigned char, 256> settle_table = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte)
    table[byte] = static_cast<unsigned char>(passes_to_settle(byte));
  return table;
}();

}  // namespace

void shift_line(unsigned char* line, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    const unsigned char byte = line[i];
    const unsigned char next = byte == 'z' ? 'a' : byte + 1;
    line[i] = is_separator(byte) ? byte : next;
  }
}

int pass_bound(const unsigned char* line, std::int32_t length) {
  int settled_after = 1;
  for (std::int32_t i = 0; i < length; ++i)
    settled_after = std::max<int>(settled_after, settle_table[line[i]]);
  // From pass settled_after on the states cycle with period 26; the passes
  // before it are the transient.
  return settled_after + letters - 1;
}

int decode_line(unsigned char* line, std::int32_t length) {
  const int bound = pass_bound(line, length);
  for (int pass = 1; pass <= bound; ++pass) {
    shift_line(line, length);
    if (contains_clue_word(line, length)) return pass;
  }
  return 0;
}
