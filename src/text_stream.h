#ifndef UNSHIFT_TEXT_STREAM_H
#define UNSHIFT_TEXT_STREAM_H

#include <cstddef>

// Text streams over raw bytes.  On input every carriage return is dropped,
// wherever it stands, and a Ctrl-Z byte (0x1A) ends the input; on output every
// line feed goes out as carriage return and line feed.  No other byte is
// touched in either direction.

// Where raw bytes come from.  read behaves as read(2): it returns the number of
// bytes read, 0 at the end of input, or -1 with errno set.
struct byte_source {
  std::ptrdiff_t (*read)(void* context, unsigned char* buffer,
                         std::size_t size);
  void* context;
};

// Where raw bytes go.  write behaves as write(2) and may write fewer bytes
// than asked.
struct byte_sink {
  std::ptrdiff_t (*write)(void* context, const unsigned char* data,
                          std::size_t size);
  void* context;
};

extern const byte_source standard_input;
extern const byte_sink standard_output;

enum class read_status {
  line,      // a line, empty or not, with or without a line feed after it
  no_input,  // the input ended before any byte of a line
  too_long,  // the line holds more than the capacity
  failed,    // a read failed; error holds errno
};

struct read_result {
  read_status status;
  // The bytes stored in the buffer when reading stopped: the line's, for a
  // line; more than the capacity, for too_long; those read before the
  // failure, for failed; 0, for no_input.
  std::size_t size;
  int error;
  // For a line and for no_input: the bytes taken from the source after the
  // line feed or Ctrl-Z that ended the line, which belong to whoever reads
  // the input next.  0 where the input ended without either, and for
  // too_long and failed.
  std::size_t read_past;
};

// The room that a line buffer needs past its capacity.  read_text_line
// always has at least this many bytes of room for a read, however full the
// line is, so that the number of reads follows the size of the input, not
// the number of its carriage returns; write_text_line may put the line end
// there.
inline constexpr std::size_t text_block = std::size_t{1} << 16;

// What the first read of a line asks for: room for nearly every line, and
// little of what may follow it.  Each later read asks for as many bytes as
// have been read so far, up to the room left, so that a long line still
// takes few reads and a short one reads little of an input that goes on
// past it, which may be read again by whoever comes next.
inline constexpr std::size_t first_read = std::size_t{1} << 13;
static_assert(first_read <= text_block,
              "the first read fits in the room that every read has");

// The bytes of a buffer for a line of up to capacity bytes.
constexpr std::size_t text_buffer_size(std::size_t capacity) {
  return capacity + text_block;
}

// Reads one line of text into buffer, up to its first line feed or the end of
// input, and stores a zero after it.  The line feed is consumed, not stored.
// buffer must have room for text_buffer_size(capacity) bytes.  A line longer
// than capacity is known once more than capacity bytes of it are stored, at
// which point reading stops.  Bytes after the line may have been consumed
// from the source: read_past says how many.
read_result read_text_line(byte_source source, unsigned char* buffer,
                           std::size_t capacity);

// Writes text up to its first zero byte, or all size bytes if it holds none,
// followed by a line end.  Text without line feeds, as nearly every line is,
// goes out in one write with the line end put in the two bytes after it, so
// they must be there and may be changed: a line in a buffer from
// text_buffer_size has them.  Text with line feeds is copied out through a
// chunk of its own and left as it is.  Returns 0, or the errno of the write
// that failed.
int write_text_line(byte_sink sink, unsigned char* text, std::size_t size);

// Whether the text streams move bytes with AVX-512's byte compress and
// expand; use_vector_width sets it, as the width it chooses allows.
void use_compressing_text_streams(bool compress);

#endif
