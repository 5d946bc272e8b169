#include "text_stream.h"

#include <cerrno>
#include <cstring>

#include "system.h"

namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char end_of_file = 0x1A;

ssize_t read_standard_input(void* /*context*/, unsigned char* buffer,
                            std::size_t size) {
  return read_input(buffer, size);
}

ssize_t write_standard_output(void* /*context*/, const unsigned char* data,
                              std::size_t size) {
  return write_output(data, size);
}

int write_all(byte_sink sink, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = sink.write(sink.context, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would leave us spinning; it is a failure
    // that the system names no reason for.
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

const byte_source standard_input = {read_standard_input, nullptr};
const byte_sink standard_output = {write_standard_output, nullptr};

read_result read_text_line(byte_source source, unsigned char* buffer,
                           std::size_t capacity) {
  std::size_t stored = 0;
  bool ended = false;
  while (!ended) {
    if (stored > capacity) return {read_status::too_long, stored, 0};
    // Asking for no more than the room left bounds what is stored, and the
    // filter below stores at most one byte for each byte read, so it can work
    // in place.
    unsigned char* next = buffer + stored;
    const ssize_t count =
        source.read(source.context, next, capacity + 1 - stored);
    if (count < 0) {
      if (errno == EINTR) continue;
      return {read_status::failed, stored, errno};
    }
    if (count == 0) break;
    for (const unsigned char* end = next + count; next != end; ++next) {
      const unsigned char byte = *next;
      if (byte == carriage_return) continue;
      if (byte == line_feed) {
        buffer[stored] = 0;
        return {read_status::line, stored, 0};
      }
      if (byte == end_of_file) {
        ended = true;
        break;
      }
      buffer[stored++] = byte;
    }
  }
  if (stored == 0) return {read_status::no_input, 0, 0};
  buffer[stored] = 0;
  return {read_status::line, stored, 0};
}

int write_text_line(byte_sink sink, const unsigned char* text,
                    std::size_t size) {
  if (const void* zero = std::memchr(text, 0, size))
    size = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) -
                                    text);
  // Each byte takes at most two places in the chunk, and so does the line end.
  unsigned char chunk[1 << 16];
  std::size_t used = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (used + 2 > sizeof chunk) {
      if (const int error = write_all(sink, chunk, used)) return error;
      used = 0;
    }
    const unsigned char byte = i < size ? text[i] : line_feed;
    if (byte == line_feed) chunk[used++] = carriage_return;
    chunk[used++] = byte;
  }
  return write_all(sink, chunk, used);
}
