#ifndef UNSHIFT_TESTS_MEMORY_STREAMS_H
#define UNSHIFT_TESTS_MEMORY_STREAMS_H

// Byte sources and sinks in memory, which can also read in pieces, write
// short, be interrupted and fail.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text_stream.h"

// Hands out its pieces one read at a time, each cut to the size asked for;
// then reports the end of input, or fails with error if that is set.  An
// empty piece reads as the end of input.
struct memory_source {
  std::vector<std::string> pieces;
  int error = 0;
  std::size_t piece = 0;
  std::size_t offset = 0;
  std::size_t consumed = 0;
  std::size_t reads = 0;
  bool interrupt_first = false;

  static std::ptrdiff_t read(void* context, unsigned char* buffer,
                             std::size_t size) {
    auto& self = *static_cast<memory_source*>(context);
    ++self.reads;
    if (self.interrupt_first) {
      self.interrupt_first = false;
      errno = EINTR;
      return -1;
    }
    if (self.piece == self.pieces.size()) {
      if (self.error == 0) return 0;
      errno = self.error;
      return -1;
    }
    const std::string& text = self.pieces[self.piece];
    const std::size_t count = std::min(size, text.size() - self.offset);
    text.copy(reinterpret_cast<char*>(buffer), count, self.offset);
    self.offset += count;
    self.consumed += count;
    if (self.offset == text.size()) {
      ++self.piece;
      self.offset = 0;
    }
    return static_cast<std::ptrdiff_t>(count);
  }

  byte_source source() { return {read, this}; }
};

// Takes at most `most` bytes a call, and fails with error once `room` bytes
// are taken.
struct memory_sink {
  std::size_t most = SIZE_MAX;
  std::size_t room = SIZE_MAX;
  int error = 0;
  std::string taken{};
  std::size_t writes = 0;

  static std::ptrdiff_t write(void* context, const unsigned char* data,
                              std::size_t size) {
    auto& self = *static_cast<memory_sink*>(context);
    ++self.writes;
    if (self.taken.size() >= self.room) {
      if (self.error == 0) return 0;
      errno = self.error;
      return -1;
    }
    const std::size_t count =
        std::min({size, self.most, self.room - self.taken.size()});
    self.taken.append(reinterpret_cast<const char*>(data), count);
    return static_cast<std::ptrdiff_t>(count);
  }

  byte_sink sink() { return {write, this}; }
};

#endif
