#include "text_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "byte_vector.h"
#include "system.h"

#if defined(UNSHIFT_VECTOR_EXTENSION) && defined(__x86_64__)
#include <immintrin.h>
#define UNSHIFT_COMPRESSING_STREAMS
#endif

namespace {

constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char end_of_file = 0x1A;
constexpr unsigned char crlf[] = {carriage_return, line_feed};
static_assert(text_block >= sizeof crlf,
              "write_text_line may put the CR LF in the room after the line");

std::ptrdiff_t read_standard_input(void* /*context*/, unsigned char* buffer,
                                   std::size_t size) {
  return read_input(buffer, size);
}

std::ptrdiff_t write_standard_output(void* /*context*/,
                                     const unsigned char* data,
                                     std::size_t size) {
  return write_output(data, size);
}

int write_all(byte_sink sink, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const std::ptrdiff_t written = sink.write(sink.context, data, size);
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

// The first `byte` in [from, to), or nullptr.
unsigned char* find(unsigned char* from, const unsigned char* to,
                    unsigned char byte) {
  return static_cast<unsigned char*>(
      std::memchr(from, byte, static_cast<std::size_t>(to - from)));
}

// Copies [in, end) to out without its carriage returns, and returns where the
// copy ends.  A byte is stored whatever it is, and then kept or not.
unsigned char* copy_without_returns(unsigned char* out, const unsigned char* in,
                                    const unsigned char* end) {
  for (; in != end; ++in) {
    const unsigned char byte = *in;
    *out = byte;
    out += byte != carriage_return ? 1 : 0;
  }
  return out;
}

// Copies the vector at `in` to `out` in runs that end at the bytes set in
// `marks`: with add_return, a carriage return goes before each of them (a
// line feed), else each of them (a carriage return) is left out.  Returns
// where the copy ends.  Each run is a vector's worth from where it starts,
// and the next run overwrites what it took too many, so the runs read up to
// in[runs_reach - 1] and store up to a vector past what they return.
constexpr std::ptrdiff_t runs_reach = 2 * std::ptrdiff_t{vector_bytes};

template <bool add_return>
unsigned char* copy_in_runs(unsigned char* out, const unsigned char* in,
                            unsigned marks) {
  std::size_t start = 0;
  for (; marks != 0; marks &= marks - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(marks));
    store(out, load(in + start));
    out += at - start;
    if constexpr (add_return) {
      *out++ = carriage_return;
      start = at;
    } else {
      start = at + 1;
    }
  }
  store(out, load(in + start));
  return out + (vector_bytes - start);
}

// Set with the decoder's width of vectors, where the processor has AVX-512's
// byte compress and expand (VBMI2): then the bytes of a line go 64 at a time
// without a branch on what they hold, where the runs below branch on each
// carriage return or line feed.
bool compressing = false;

#if defined(UNSHIFT_COMPRESSING_STREAMS)
#define UNSHIFT_COMPRESS_TARGET \
  __attribute__((target("avx512bw,avx512vbmi2,bmi2,popcnt")))

constexpr std::ptrdiff_t compress_bytes = 64;

// drop_carriage_returns from `in`, where out is behind in or at it, 64 bytes
// at a time while they last: each block is stored whole at out, which reaches
// no byte still to be loaded.  Returns where out ends, and leaves in where
// the blocks stop.
UNSHIFT_COMPRESS_TARGET unsigned char* compress_out_returns(
    unsigned char* out, const unsigned char*& in, const unsigned char* to) {
  const __m512i returns = _mm512_set1_epi8(static_cast<char>(carriage_return));
  for (; to - in >= compress_bytes; in += compress_bytes) {
    const __m512i bytes = _mm512_loadu_si512(in);
    const __mmask64 kept = _mm512_cmpneq_epi8_mask(bytes, returns);
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, bytes));
    out += _mm_popcnt_u64(kept);
  }
  return out;
}

// The 32 bytes at text with a carriage return before each line feed, stored
// as 64 bytes at out; returns where they end.  Each byte takes two places,
// one for a carriage return that it may need and one for itself; dropping
// the places not taken leaves the bits of the bytes that come from text.
constexpr std::ptrdiff_t expand_bytes = 32;

UNSHIFT_COMPRESS_TARGET unsigned char* expand_line_feeds(
    unsigned char* out, const unsigned char* text) {
  const __m256i bytes =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
  const auto feeds =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
          bytes, _mm256_set1_epi8(static_cast<char>(line_feed)))));
  // A line of tabs, some passes on, is line feeds alone.
  if (feeds == ~std::uint32_t{0}) {
    _mm512_storeu_si512(out, _mm512_set1_epi16(static_cast<short>(
                                 carriage_return | line_feed << 8)));
    return out + 2 * expand_bytes;
  }
  constexpr std::uint64_t own_places = 0xAAAAAAAAAAAAAAAA;
  const std::uint64_t taken = own_places | _pdep_u64(feeds, ~own_places);
  const __mmask64 from_text = _pext_u64(own_places, taken);
  _mm512_storeu_si512(
      out, _mm512_mask_expand_epi8(
               _mm512_set1_epi8(static_cast<char>(carriage_return)), from_text,
               _mm512_castsi256_si512(bytes)));
  return out + expand_bytes + _mm_popcnt_u32(feeds);
}
#endif

// Moves the bytes of [from, to) other than carriage returns down to from, in
// their order, and returns where they end.
unsigned char* drop_carriage_returns(unsigned char* from, unsigned char* to) {
  unsigned char* out = find(from, to, carriage_return);
  if (out == nullptr) return to;
  // From the first carriage return on, out is behind in by the number of
  // carriage returns dropped.  Vector by vector, the bytes between them go
  // down in runs, which store a vector past what they keep: safe once out is
  // a vector behind, so that nothing is stored over bytes still to be read.
  // Until then, a vector with carriage returns goes byte by byte.
  const unsigned char* in = out;
#if defined(UNSHIFT_COMPRESSING_STREAMS)
  if (compressing) {
    out = compress_out_returns(out, in, to);
    return copy_without_returns(out, in, to);
  }
#endif
  for (; to - in >= runs_reach; in += vector_bytes) {
    const byte_vector bytes = load(in);
    const unsigned returns = bits(as_mask(bytes == carriage_return));
    if (returns == 0) {
      store(out, bytes);
      out += vector_bytes;
    } else if (in - out < vector_bytes) {
      out = copy_without_returns(out, in, in + vector_bytes);
    } else {
      out = copy_in_runs<false>(out, in, returns);
    }
  }
  return copy_without_returns(out, in, to);
}

// Copies [in, end) to chunk + used with a carriage return before each line
// feed, and returns how much of chunk is used then.  A carriage return is
// stored before every byte, and then kept or not.
std::size_t copy_with_returns(unsigned char* chunk, std::size_t used,
                              const unsigned char* in,
                              const unsigned char* end) {
  for (; in != end; ++in) {
    const unsigned char byte = *in;
    chunk[used] = carriage_return;
    used += byte == line_feed ? 1 : 0;
    chunk[used++] = byte;
  }
  return used;
}

// A vector of line feeds goes out as this, twice.
constexpr auto line_ends = [] {
  std::array<unsigned char, vector_bytes> ends{};
  for (std::size_t i = 0; i < ends.size(); ++i) ends[i] = crlf[i % 2];
  return ends;
}();

// A line that holds line feeds goes out through a chunk of this size, as much
// as a pipe takes at once on Linux.
constexpr std::size_t chunk_bytes = std::size_t{1} << 16;

int write_with_returns(byte_sink sink, const unsigned char* text,
                       const unsigned char* end) {
  unsigned char chunk[chunk_bytes];
  std::size_t used = 0;
  const auto make_room = [&](std::size_t room) {
    if (sizeof chunk - used >= room) return 0;
    const int error = write_all(sink, chunk, used);
    used = 0;
    return error;
  };
  // Vector by vector: the bytes between line feeds go in runs, and a vector
  // of line feeds alone (a line of tabs, some passes on) as a constant.  At
  // most twice a vector's bytes with their carriage returns, and a vector
  // more stored past them.
  constexpr std::size_t vector_room = 3 * std::size_t{vector_bytes};
#if defined(UNSHIFT_COMPRESSING_STREAMS)
  // Two pieces at a time, which measured faster on a line of tabs than one;
  // what is left, less than two, goes in the runs below as it would.
  if (compressing) {
    for (; end - text >= 2 * expand_bytes; text += 2 * expand_bytes) {
      if (const int error = make_room(4 * expand_bytes)) return error;
      unsigned char* const out = expand_line_feeds(chunk + used, text);
      used = static_cast<std::size_t>(
          expand_line_feeds(out, text + expand_bytes) - chunk);
    }
  }
#endif
  for (; end - text >= runs_reach; text += vector_bytes) {
    if (const int error = make_room(vector_room)) return error;
    unsigned char* out = chunk + used;
    const unsigned feeds = bits(as_mask(load(text) == line_feed));
    if (feeds != all_bits) [[likely]] {
      out = copy_in_runs<true>(out, text, feeds);
    } else {
      const byte_vector pairs = load(line_ends.data());
      store(out, pairs);
      store(out + vector_bytes, pairs);
      out += 2 * std::ptrdiff_t{vector_bytes};
    }
    used = static_cast<std::size_t>(out - chunk);
  }
  // Less than two vectors are left, and then the line end.
  constexpr std::size_t rest =
      2 * static_cast<std::size_t>(runs_reach - 1) + sizeof crlf;
  if (const int error = make_room(rest)) return error;
  used = copy_with_returns(chunk, used, text, end);
  std::memcpy(chunk + used, crlf, sizeof crlf);
  return write_all(sink, chunk, used + sizeof crlf);
}

// What is stored once the input has ended, with read_past bytes read after
// the Ctrl-Z that ended it.
read_result input_ended(unsigned char* buffer, std::size_t stored,
                        std::size_t read_past) {
  if (stored == 0) return {read_status::no_input, 0, 0, read_past};
  buffer[stored] = 0;
  return {read_status::line, stored, 0, read_past};
}

}  // namespace

void use_compressing_text_streams(bool compress) { compressing = compress; }

const byte_source standard_input = {read_standard_input, nullptr};
const byte_sink standard_output = {write_standard_output, nullptr};

read_result read_text_line(byte_source source, unsigned char* buffer,
                           std::size_t capacity) {
  std::size_t stored = 0;
  // Grows with the bytes read, not those stored, so that a flood of carriage
  // returns, which stores nothing, still gets large reads.
  std::size_t read_so_far = 0;
  for (;;) {
    // stored is at most capacity, so the room left is text_block at least.
    unsigned char* const next = buffer + stored;
    const std::size_t room = text_buffer_size(capacity) - stored;
    const std::ptrdiff_t count =
        source.read(source.context, next,
                    std::min(room, std::max(first_read, read_so_far)));
    if (count < 0) {
      if (errno == EINTR) continue;
      return {read_status::failed, stored, errno, 0};
    }
    if (count == 0) return input_ended(buffer, stored, 0);
    // Held to the buffer's size, more than any read asks for, so that an
    // endless input cannot make it wrap.
    read_so_far = std::min(read_so_far + static_cast<std::size_t>(count),
                           text_buffer_size(capacity));
    unsigned char* const end = next + count;
    // The line's bytes in this block end at its line feed, if it holds one,
    // or before that at a Ctrl-Z, which ends the input.
    unsigned char* const feed = find(next, end, line_feed);
    unsigned char* const feed_or_end = feed != nullptr ? feed : end;
    unsigned char* const ctrl_z = find(next, feed_or_end, end_of_file);
    unsigned char* const stop = ctrl_z != nullptr ? ctrl_z : feed_or_end;
    stored =
        static_cast<std::size_t>(drop_carriage_returns(next, stop) - buffer);
    if (stored > capacity) return {read_status::too_long, stored, 0, 0};
    if (stop == end) continue;
    // The line ends at the Ctrl-Z or line feed at stop; the bytes read after
    // it are not the line's.
    const auto read_past = static_cast<std::size_t>(end - stop - 1);
    if (ctrl_z != nullptr) return input_ended(buffer, stored, read_past);
    buffer[stored] = 0;
    return {read_status::line, stored, 0, read_past};
  }
}

int write_text_line(byte_sink sink, unsigned char* text, std::size_t size) {
  unsigned char* end = find(text, text + size, 0);
  if (end == nullptr) end = text + size;
  if (find(text, end, line_feed) != nullptr)
    return write_with_returns(sink, text, end);
  // Nearly every line: one write, straight from where it is.
  std::memcpy(end, crlf, sizeof crlf);
  return write_all(sink, text,
                   static_cast<std::size_t>(end - text) + sizeof crlf);
}
