#ifndef UNSHIFT_SYSTEM_H
#define UNSHIFT_SYSTEM_H

// The program's calls on the operating system, and the one place where
// POSIX systems, Windows and WASI differ.  WASI takes the POSIX calls, from
// its C library, but has no signals and leaves standard output open at the
// end (finish_output).

#include <cstddef>

// Takes the standard streams as they are, byte for byte: on Windows the C
// library would otherwise translate line ends and Ctrl-Z itself, on top of
// what text_stream does.
void use_binary_streams();

// As read(2) and write(2) on standard input and output: the number of bytes
// moved, 0 at the end of input, or -1 with errno set.  A stream that would
// block, being set non-blocking, is waited for rather than failing, except
// under a WASI host whose poll_oneoff cannot wait on streams: there the call
// fails.
long read_input(unsigned char* buffer, std::size_t size);
long write_output(const unsigned char* data, std::size_t size);

// Moves the offset of a standard input that can seek back by count bytes,
// which were read past the line, so that whoever reads the input next starts
// right after it.  Where the input cannot seek, as a pipe or a terminal, or
// the seek fails, nothing changes: the bytes are lost, as with any filter.
void give_back_input(std::size_t count);

// Ends standard output once the last byte is written, which is the last
// chance to hear of a write that failed late: returns 0 or the errno.  On
// POSIX systems and Windows it closes the stream.  Under WASI it does
// nothing and returns 0: a write is done when fd_write returns, so none fails
// late, and the stream is left open for the host, which owns it.  Nothing is
// buffered on any system, so there is nothing to flush.
int finish_output();

// The system's words for the errno value error.
const char* error_reason(int error);

// Writes text to standard error, as much of it as will go.  A write that
// fails loses the rest of the text and does nothing else: where a write to a
// pipe without a reader would raise SIGPIPE, that signal is ignored from here
// on, so this is for the program's last words, after standard output.
void write_error(const char* text, std::size_t size);

#endif
