#include "system.h"

#include <cerrno>
#include <climits>
#include <cstring>

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

// There is no non-blocking mode for the standard streams of a Windows
// program, and no SIGPIPE: a write to a pipe whose reader has gone fails.

namespace {

// The most that one call takes, which the C library counts in an int.
unsigned int at_most_int(std::size_t size) {
  return size < INT_MAX ? static_cast<unsigned int>(size) : INT_MAX;
}

}  // namespace

void use_binary_streams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
}

long read_input(unsigned char* buffer, std::size_t size) {
  return _read(0, buffer, at_most_int(size));
}

long write_output(const unsigned char* data, std::size_t size) {
  return _write(1, data, at_most_int(size));
}

void give_back_input(std::size_t count) {
  // Only a file on disk: the result of moving the file pointer of a pipe or
  // a console is undefined.
  const auto input = reinterpret_cast<HANDLE>(_get_osfhandle(0));
  if (count == 0 || GetFileType(input) != FILE_TYPE_DISK) return;
  _lseeki64(0, -static_cast<long long>(count), SEEK_CUR);
}

int finish_output() { return _close(1) == 0 ? 0 : errno; }

const char* error_reason(int error) {
  static char reason[256];
  if (strerror_s(reason, sizeof reason, error) != 0) return "unknown error";
  return reason;
}

void write_error(const char* text, std::size_t size) {
  while (size > 0) {
    const int written = _write(2, text, at_most_int(size));
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

#else

// POSIX systems, and WASI through its C library, which differs from them in
// three places below: no <signal.h>, no SIGPIPE to ignore in write_error,
// and a finish_output that leaves standard output open.

#include <poll.h>
#include <unistd.h>

// WASI has no signals, SIGPIPE included: as on Windows, a write to a pipe
// whose reader has gone fails.
#ifndef __wasi__
#include <signal.h>
#endif

namespace {

// After a call on a non-blocking descriptor that would have blocked, waits
// until it is ready and says whether to try again; any other failure,
// EINTR included, is left in errno for the caller.
bool ready_again(int descriptor, short event) {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd wait{};
  wait.fd = descriptor;
  wait.events = event;
  while (poll(&wait, 1, -1) < 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

void use_binary_streams() {}

long read_input(unsigned char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, buffer, size);
    if (count >= 0 || !ready_again(STDIN_FILENO, POLLIN)) return count;
  }
}

long write_output(const unsigned char* data, std::size_t size) {
  for (;;) {
    const ssize_t count = write(STDOUT_FILENO, data, size);
    if (count >= 0 || !ready_again(STDOUT_FILENO, POLLOUT)) return count;
  }
}

void give_back_input(std::size_t count) {
  if (count > 0) lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR);
}

#ifdef __wasi__
// Under WASI a write is done when fd_write returns, so a close has no late
// failure to tell of.  It would only do harm: hosts that hand the module
// their own standard output close it for the program that embeds them, and
// some refuse the call with an exception.  The stream is the host's to close.
int finish_output() { return 0; }
#else
int finish_output() { return close(STDOUT_FILENO) == 0 ? 0 : errno; }
#endif

const char* error_reason(int error) { return std::strerror(error); }

void write_error(const char* text, std::size_t size) {
  // A reader of standard error that has gone costs the message, not the exit
  // status that comes after it.
#ifndef __wasi__
  signal(SIGPIPE, SIG_IGN);
#endif
  while (size > 0) {
    const ssize_t written = write(STDERR_FILENO, text, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

#endif
