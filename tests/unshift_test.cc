// Runs the built program on exact bytes and checks exact bytes out, whether
// anything went to standard error, and the exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

struct invocation {
  std::string input{};                   // standard input, from a file
  std::vector<std::string> pieces{};     // or through a pipe, with pauses
  bool rest_of_pipe = false;             // and what is left in that pipe
  int pause_ms = 20;                     // before each piece
  bool nonblocking_input = false;        // and that pipe non-blocking
  std::size_t start_at = 0;              // where the program finds it
  const char* input_path = nullptr;      // or this file
  bool unwritable_output = false;        // standard output refuses writes
  bool close_output = false;             // or closed
  bool close_output_reader = false;      // or a pipe nobody reads
  bool slow_nonblocking_output = false;  // or a non-blocking pipe read slowly
  bool close_error_reader = false;       // standard error a pipe nobody reads
  bool watch_flags = false;              // the pipes' flags looked at, below
  std::vector<std::string> arguments{};
  bool measure_memory = false;  // through peak_memory
};

struct outcome {
  std::string out;
  std::string err;
  int status;
  long peak_kib;     // the program's peak resident memory, if measured
  std::string rest;  // what a second reader of standard input gets after it
  // With watch_flags, standard input is a pipe of pieces, as with
  // rest_of_pipe, and standard output and error are pipes too, read once the
  // program has ended, so that what it writes must fit in them.  Whether
  // each of the three was non-blocking once the program had read the first
  // piece, while it waited for the next: the harness's ends are the
  // program's open files, flags and all.  Not after the run: Node.js puts
  // back at exit the flags that it found.
  bool nonblocking[3] = {};
};

bool is_nonblocking(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) std::abort();
  return (flags & O_NONBLOCK) != 0;
}

// Waits until the program has read all that the pipe holds, or has ended.
void wait_until_read(int pipe_end, pid_t child) {
  for (;;) {
    int queued = 0;
    if (ioctl(pipe_end, FIONREAD, &queued) != 0) std::abort();
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(child), &ended,
               WEXITED | WNOHANG | WNOWAIT) != 0)
      std::abort();
    if (queued == 0 || ended.si_pid != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The program under test is the one built beside these tests, or
// UNSHIFT_TEST_PROGRAM if that is set: the same program built for another
// target, say, run through UNSHIFT_TEST_WRAPPER, a command that every run
// goes through (valgrind with its options, wine64 or qemu-aarch64).
std::string program() {
  const char* chosen = std::getenv("UNSHIFT_TEST_PROGRAM");
  return chosen != nullptr ? chosen : UNSHIFT_PATH;
}

// The system the program is built for, as CMake names it, where that is not
// the harness's own: UNSHIFT_TEST_SYSTEM, set with UNSHIFT_TEST_WRAPPER.
std::string program_system() {
  const char* chosen = std::getenv("UNSHIFT_TEST_SYSTEM");
  return chosen != nullptr ? chosen : "";
}

// Windows and WASI have no SIGPIPE: a write to a pipe whose reader has gone
// fails there as any other.
bool has_sigpipe() {
  return program_system() != "Windows" && program_system() != "WASI";
}

// Node.js, which runs the WASI program, opens the null device in place of a
// standard stream that was closed, so the program never sees one closed.
bool sees_closed_streams() { return program_system() != "WASI"; }

// The host that the wrapper must say it is, as a package's name and
// version: UNSHIFT_TEST_HOST, set with UNSHIFT_TEST_WRAPPER.  Each run then
// gives the wrapper a descriptor in UNSHIFT_TEST_HOST_REPORT, where it
// writes that line before the program starts, so that a run under another
// host fails rather than passing for this one.
std::string program_host() {
  const char* chosen = std::getenv("UNSHIFT_TEST_HOST");
  return chosen != nullptr ? chosen : "";
}

std::vector<std::string> wrapper() {
  std::vector<std::string> words;
  if (const char* command = std::getenv("UNSHIFT_TEST_WRAPPER")) {
    std::istringstream split(command);
    for (std::string word; split >> word;) words.push_back(word);
  }
  return words;
}

// The rest of what descriptor holds, from where it stands.
std::string rest_of(int descriptor) {
  std::string text;
  char chunk[1 << 16];
  ssize_t count;
  while ((count = read(descriptor, chunk, sizeof chunk)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) std::abort();
    text.append(chunk, static_cast<std::size_t>(count));
  }
  return text;
}

std::string contents(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[1 << 16];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    text.append(chunk, count);
  return text;
}

// A descriptor that every write to fails: the full device where there is
// one (ENOSPC), else a file open only for reading (EBADF), as on macOS.
int unwritable() {
  const int full = open("/dev/full", O_WRONLY);
  return full >= 0 ? full : open("/dev/null", O_RDONLY);
}

outcome run(const invocation& how) {
  std::signal(SIGPIPE, SIG_IGN);
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* peak = std::tmpfile();
  std::FILE* host_report = std::tmpfile();
  const std::string host_report_descriptor =
      std::to_string(fileno(host_report));
  std::fwrite(how.input.data(), 1, how.input.size(), in);
  std::fflush(in);
  std::rewind(in);
  if (lseek(fileno(in), static_cast<off_t>(how.start_at), SEEK_SET) < 0)
    std::abort();
  int feed[2] = {-1, -1};
  if (!how.pieces.empty() && pipe(feed) != 0) std::abort();
  int drain[2] = {-1, -1};
  if (how.slow_nonblocking_output && pipe(drain) != 0) std::abort();
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (how.watch_flags && (pipe(out_pipe) != 0 || pipe(err_pipe) != 0))
    std::abort();
  // The read end goes before the program starts, so that every write to
  // standard error, or output, fails and raises SIGPIPE.
  int unread[2] = {-1, -1};
  if (how.close_error_reader) {
    if (pipe(unread) != 0) std::abort();
    close(unread[0]);
  }
  int unread_output[2] = {-1, -1};
  if (how.close_output_reader) {
    if (pipe(unread_output) != 0) std::abort();
    close(unread_output[0]);
  }

  std::vector<std::string> words = wrapper();
  if (how.measure_memory) words.insert(words.begin(), UNSHIFT_PEAK_MEMORY_PATH);
  words.push_back(program());
  words.insert(words.end(), how.arguments.begin(), how.arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    int input = fileno(in);
    if (how.input_path != nullptr) input = open(how.input_path, O_RDONLY);
    if (feed[0] >= 0) {
      input = feed[0];
      close(feed[1]);
      if (how.nonblocking_input) fcntl(input, F_SETFL, O_NONBLOCK);
    }
    int output = fileno(out);
    if (how.unwritable_output) output = unwritable();
    if (drain[1] >= 0) {
      output = drain[1];
      close(drain[0]);
      fcntl(output, F_SETFL, O_NONBLOCK);
    }
    if (unread_output[1] >= 0) output = unread_output[1];
    if (out_pipe[1] >= 0) output = out_pipe[1];
    if (input < 0 || output < 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(err_pipe[1] >= 0 ? err_pipe[1]
         : unread[1] >= 0 ? unread[1]
                          : fileno(err),
         STDERR_FILENO);
    if (how.measure_memory) dup2(fileno(peak), 3);
    if (how.close_output) close(STDOUT_FILENO);
    if (!program_host().empty())
      setenv("UNSHIFT_TEST_HOST_REPORT", host_report_descriptor.c_str(), 1);
    // The harness ignores SIGPIPE, and an ignored signal stays ignored across
    // exec: the program is to meet it as it would from a shell.
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (unread[1] >= 0) close(unread[1]);
  if (unread_output[1] >= 0) close(unread_output[1]);
  bool nonblocking[3] = {};
  const bool keep_feed = how.rest_of_pipe || how.watch_flags;
  if (feed[0] >= 0) {
    // Kept open for what the program leaves of the input, the read end would
    // let no write fail, so then the pieces must fit in the pipe together.
    if (!keep_feed) close(feed[0]);
    for (const std::string& piece : how.pieces) {
      std::this_thread::sleep_for(std::chrono::milliseconds(how.pause_ms));
      if (write(feed[1], piece.data(), piece.size()) < 0) break;
      if (how.watch_flags && &piece == &how.pieces.front()) {
        wait_until_read(feed[0], child);
        int i = 0;
        for (int end : {feed[0], out_pipe[1], err_pipe[1]})
          nonblocking[i++] = is_nonblocking(end);
      }
    }
    close(feed[1]);
  }
  std::string drained;
  if (drain[0] >= 0) {
    close(drain[1]);
    // A small read now and then, so that the pipe is often full.
    char chunk[4096];
    ssize_t count;
    do {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      count = read(drain[0], chunk, sizeof chunk);
      if (count > 0) drained.append(chunk, static_cast<std::size_t>(count));
    } while (count > 0 || (count < 0 && errno == EINTR));
    close(drain[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::string piped_out;
  std::string piped_err;
  if (how.watch_flags) {
    close(out_pipe[1]);
    close(err_pipe[1]);
    piped_out = rest_of(out_pipe[0]);
    piped_err = rest_of(err_pipe[0]);
    close(out_pipe[0]);
    close(err_pipe[0]);
  }
  // The file and the pipe are shared with the program, offset and all.
  std::string rest;
  if (keep_feed) {
    rest = rest_of(feed[0]);
    close(feed[0]);
  } else if (feed[0] < 0 && how.input_path == nullptr) {
    rest = rest_of(fileno(in));
  }
  const std::string peak_kib = contents(peak);
  if (!program_host().empty()) {
    EXPECT_EQ(contents(host_report), program_host() + "\n")
        << "the wrapper is not the host that the tests are named for";
  }
  outcome result{
      drain[0] >= 0     ? drained
      : how.watch_flags ? piped_out
                        : contents(out),
      how.watch_flags ? piped_err : contents(err),
      WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
      peak_kib.empty() ? -1 : std::stol(peak_kib),
      rest,
      {nonblocking[0], nonblocking[1], nonblocking[2]}};
  for (std::FILE* file : {in, out, err, peak, host_report}) std::fclose(file);
  return result;
}

// A refusal writes one line to standard error, and nothing to standard output.
void expect_refusal(const outcome& result, int status,
                    const std::string& message) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind(message, 0), 0U) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

struct decode_case {
  std::string input;
  std::string output;
};

void PrintTo(const decode_case& c, std::ostream* os) {
  *os << testing::PrintToString(c.input);
}

class Decodes : public testing::TestWithParam<decode_case> {};

TEST_P(Decodes, WritesTheLineAndSucceeds) {
  const outcome result = run({.input = GetParam().input});
  EXPECT_EQ(result.out, GetParam().output);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Decodes,
    testing::Values(decode_case{"uijt jt b uftu.\n", "this is a test.\r\n"},
                    decode_case{"the cat\n", "the cat\r\n"},
                    decode_case{"uif the.\n", "the sgd.\r\n"},
                    decode_case{"THE CAT.\n", "the cat.\r\n"},
                    decode_case{"lzw{\n", "the \r\n"},
                    decode_case{"gur!png\n", "the.cat\r\n"},
                    decode_case{"dmc.  sgd bzs\n", "end.  the cat\r\n"},
                    decode_case{"sgd\tbzs\n", "the cat\r\n"},
                    decode_case{"sgd bzs\nuijt jt\n", "the cat\r\n"},
                    decode_case{std::string(79, 'b') + " sgd.\n",
                                std::string(79, 'c') + " the.\r\n"}));

// Zero bytes and the bytes that a pass turns into zero.
INSTANTIATE_TEST_SUITE_P(
    ZeroBytes, Decodes,
    testing::Values(decode_case{"sgd bzs\0xyz\n"s, "the cat\r\n"},
                    decode_case{"\xff sgd.\n", "\r\n"},
                    decode_case{"sgd.\xff\n", "the.\r\n"}));

// Standard output is a file, where a C library that translated line ends
// itself, as Windows' does, would put two carriage returns before each line
// feed.
INSTANTIATE_TEST_SUITE_P(
    TextStreams, Decodes,
    testing::Values(decode_case{"sgd bzs", "the cat\r\n"},
                    decode_case{"sgd bzs\r\n", "the cat\r\n"},
                    decode_case{"\rsgd\r bzs\r\r\n", "the cat\r\n"},
                    decode_case{"sgd \x1a"
                                "bzs\n",
                                "the \r\n"},
                    decode_case{"sgd bzs\t\n", "the cat\r\n\r\n"},
                    decode_case{"sgd bzs \x0c\n", "the cat \r\r\n"},
                    decode_case{"sgd \x19\n", "the \x1a\r\n"},
                    decode_case{"sgd \x80\xfe\n", "the \x81\xff\r\n"}));

TEST(Unshift, IgnoresArguments) {
  const outcome result =
      run({.input = "sgd bzs\n", .arguments = {"--help", "-x", "file"}});
  EXPECT_EQ(result.out, "the cat\r\n");
  EXPECT_EQ(result.status, 0);
}

TEST(Unshift, ReadsALineThatComesInPieces) {
  const outcome result =
      run({.pieces = {"uijt j", "t b", " uf", "tu.\r", "\n"}});
  EXPECT_EQ(result.out, "this is a test.\r\n");
  EXPECT_EQ(result.status, 0);
}

TEST(Unshift, RefusesALineWithoutAnAnswer) {
  for (const char* input : {"hello world\n", "\n", "sgd\n", "Sgd bzs\n",
                            "dmc. sgd bzs\n", " sgd bzs\n", "\r\n"}) {
    SCOPED_TRACE(input);
    expect_refusal(run({.input = input}), 1,
                   "unshift: no clue word at any shift\n");
  }
}

TEST(Unshift, RefusesTheEndOfInputBeforeALine) {
  for (const char* input : {"", "\r\r\r",
                            "\x1a"
                            "sgd bzs\n"}) {
    SCOPED_TRACE(input);
    expect_refusal(run({.input = input}), 1, "unshift: no input\n");
  }
}

constexpr std::size_t max_line = 1 << 20;

// "sgd " followed by as many 'b' as make up size bytes.
std::string long_line(std::size_t size) {
  return "sgd " + std::string(size - 4, 'b');
}

TEST(Unshift, DecodesTheLongestLine) {
  const std::string expected = "the " + std::string(max_line - 4, 'c') + "\r\n";
  for (const std::string& input :
       {long_line(max_line) + "\n", long_line(max_line),
        "\r\r" + long_line(max_line) + "\r\n"}) {
    const outcome result = run({.input = input});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out == expected)
        << "output of " << result.out.size() << " bytes";
  }
}

TEST(Unshift, RefusesALongerLine) {
  for (const std::string& input :
       {long_line(max_line + 1) + "\n", long_line(max_line + 1),
        long_line(3 * max_line)}) {
    expect_refusal(run({.input = input}), 2,
                   "unshift: line longer than 1048576 bytes\n");
  }
}

TEST(Unshift, EndsOnAnEndlessInput) {
  expect_refusal(run({.input_path = "/dev/zero"}), 2,
                 "unshift: line longer than 1048576 bytes\n");
}

// A pipe gives what a file gives, in one write or in many, of any size up
// to the longest line and past it.
TEST(Unshift, ReadsAPipeAsAFile) {
  const std::string longest = long_line(max_line) + "\n";
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < longest.size(); at += 100000)
    pieces.push_back(longest.substr(at, 100000));
  const std::string decoded = "the " + std::string(max_line - 4, 'c') + "\r\n";
  struct {
    const char* what;
    std::vector<std::string> pieces;
    int status;
    std::string out;
  } cases[] = {
      {"the longest line in one write", {longest}, 0, decoded},
      {"the longest line in pieces", pieces, 0, decoded},
      {"two of them", {longest + longest}, 0, decoded},
      {"a longer line", {long_line(max_line + 1) + "\n"}, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const outcome result = run({.pieces = c.pieces, .pause_ms = 1});
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(result.out == c.out)
        << "output of " << result.out.size() << " bytes";
  }
}

// The standard streams are open files that the program shares with whoever
// started it: it reads and writes them as they are, and leaves a pipe as
// blocking as it found it, for the next program that uses it.
TEST(Unshift, LeavesItsPipesBlocking) {
  const outcome result =
      run({.pieces = {"sgd ", "bzs\n"}, .watch_flags = true});
  EXPECT_EQ(result.out, "the cat\r\n");
  EXPECT_EQ(result.status, 0) << result.err;
  const char* names[] = {"standard input", "standard output", "standard error"};
  for (int stream = 0; stream < 3; ++stream)
    EXPECT_FALSE(result.nonblocking[stream]) << names[stream];
}

struct rest_case {
  std::string input;
  int status;
  std::string out;
  // What the next reader of the file gets; nullopt where the program gives
  // back nothing, which leaves it whatever follows the bytes read: at least
  // the first read_at_least of the input.
  std::optional<std::string> rest;
  std::string before{};  // what a reader before the program took
  std::size_t read_at_least = 0;
  bool unwritable_output = false;
};

void PrintTo(const rest_case& c, std::ostream* os) {
  *os << testing::PrintToString(c.input.substr(0, 40));
}

// From a file, the program leaves the input just past the line it used, as
// `head -n 1` does, for whatever reads the file next; the line's carriage
// returns, and its line feed or Ctrl-Z, are used.
class LeavesTheRest : public testing::TestWithParam<rest_case> {};

TEST_P(LeavesTheRest, ForTheNextReaderOfAFile) {
  const rest_case& c = GetParam();
  const outcome result = run({.input = c.before + c.input,
                              .start_at = c.before.size(),
                              .unwritable_output = c.unwritable_output});
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  // Not EXPECT_EQ, whose report of two long texts would be too large.
  const std::string file = c.before + c.input;
  const bool rest_as_expected =
      c.rest ? result.rest == *c.rest
             : result.rest.size() <=
                       file.size() - c.before.size() - c.read_at_least &&
                   file.ends_with(result.rest);
  EXPECT_TRUE(rest_as_expected)
      << result.rest.size() << " bytes left, beginning "
      << testing::PrintToString(result.rest.substr(0, 40));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LeavesTheRest,
    testing::Values(
        rest_case{"sgd bzs\nline two\nline three\n", 0, "the cat\r\n",
                  "line two\nline three\n"},
        rest_case{"sgd bzs\r\nnext\r\n", 0, "the cat\r\n", "next\r\n"},
        rest_case{"\rsg\rd bzs\r\r\n\rnext\n", 0, "the cat\r\n", "\rnext\n"},
        rest_case{"sgd \x1a"
                  "bzs\nnext\n",
                  0, "the \r\n", "bzs\nnext\n"},
        rest_case{"sgd bzs", 0, "the cat\r\n", ""},
        rest_case{"hello world\nsgd bzs\n", 1, "", "sgd bzs\n"},
        rest_case{"\x1a"
                  "sgd bzs\n",
                  1, "", "sgd bzs\n"},
        // A file that the program finds part read, which only a seek back
        // from where it stands, not to a place of its own reckoning, leaves
        // just past the line.
        rest_case{"sgd bzs\nnext\n", 0, "the cat\r\n", "next\n",
                  "taken before\n"},
        // Nearly all of a read given back; the longest line, which takes
        // many reads, with what the last one read past it; and a line found
        // after several reads of carriage returns.
        rest_case{"sgd bzs\n" + std::string(100000, 'x'), 0, "the cat\r\n",
                  std::string(100000, 'x')},
        rest_case{long_line(max_line) + "\n" + std::string(100000, 'x'), 0,
                  "the " + std::string(max_line - 4, 'c') + "\r\n",
                  std::string(100000, 'x')},
        rest_case{std::string(3 * max_line, '\r') + "sgd bzs\nnext\n", 0,
                  "the cat\r\n", "next\n"},
        // A run in trouble gives back nothing of what it read.  A line too
        // long to use takes reading the limit and one byte more to know; a
        // short line that cannot be written was read a block at a time, so
        // with more than its own bytes, none of which the next reader gets.
        rest_case{long_line(max_line + 1) + "\nnext\n", 2, "", std::nullopt, "",
                  max_line + 1},
        rest_case{"sgd bzs\nnext\n", 2, "", std::nullopt, "", 9, true}));

// A pipe cannot give back what was read from it: the rest is lost, as with
// any filter that reads more than it uses.
TEST(Unshift, LeavesNothingOfAPipe) {
  const outcome result =
      run({.pieces = {"sgd bzs\nnext\n"}, .rest_of_pipe = true});
  EXPECT_EQ(result.out, "the cat\r\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.rest, "");
}

// Whatever the input, the program holds at most one line of 1 MiB.
TEST(Unshift, KeepsMemoryBounded) {
  if (!wrapper().empty())
    GTEST_SKIP() << "the wrapper's memory would be measured";
  constexpr long bound_kib = 3072;
  const auto peak_kib = [](invocation how) {
    how.measure_memory = true;
    const long peak = run(how).peak_kib;
    EXPECT_GT(peak, 0) << "peak_memory reported nothing";
    return peak;
  };
  const long short_line = peak_kib({.input = "uijt jt b uftu.\n"});
  const long longest_line = peak_kib({.input = long_line(max_line) + "\n"});
  const long endless = peak_kib({.input_path = "/dev/zero"});
  std::printf(
      "peak resident memory: short line %ld KiB, 1 MiB line %ld KiB, /dev/zero "
      "%ld KiB\n",
      short_line, longest_line, endless);
  EXPECT_LE(longest_line, short_line + bound_kib);
  EXPECT_LE(endless, short_line + bound_kib);
}

TEST(Unshift, ReportsAReadError) {
  expect_refusal(run({.input_path = "/"}), 2, "unshift: read error: ");
}

TEST(Unshift, ReportsAWriteError) {
  const outcome full = run({.input = "sgd bzs\n", .unwritable_output = true});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err.rfind("unshift: write error: ", 0), 0U) << full.err;
}

TEST(Unshift, ReportsAWriteErrorToAClosedOutput) {
  if (!sees_closed_streams())
    GTEST_SKIP() << "Node.js gives the WASI program the null device in place "
                    "of a closed standard output";
  const outcome closed = run({.input = "sgd bzs\n", .close_output = true});
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.err.rfind("unshift: write error: ", 0), 0U) << closed.err;
}

// When the reader of standard output has gone, the program ends as other
// filters do, by SIGPIPE and without a word; without that signal, the write
// fails as any other.
TEST(Unshift, EndsWhenTheReaderOfOutputHasGone) {
  const outcome result =
      run({.input = "sgd bzs\n", .close_output_reader = true});
  if (has_sigpipe()) {
    EXPECT_EQ(result.status, 128 + SIGPIPE);
    EXPECT_EQ(result.err, "");
  } else {
    expect_refusal(result, 2, "unshift: write error: ");
  }
}

struct status_case {
  invocation how;
  int status;
  std::string out;
  std::string message;  // how standard error begins, if not empty
};

void PrintTo(const status_case& c, std::ostream* os) {
  *os << "status " << c.status << " for "
      << testing::PrintToString(c.how.input.substr(0, 20));
  if (c.how.input_path != nullptr) *os << " from " << c.how.input_path;
  if (c.how.unwritable_output) *os << " to an unwritable output";
}

// The status and standard output are the same whether the message on standard
// error reaches anyone or not: a write to standard error that fails, SIGPIPE
// included, costs the message and nothing else.  Where there is no SIGPIPE,
// the write fails as any other.
class KeepsItsStatus : public testing::TestWithParam<status_case> {};

TEST_P(KeepsItsStatus, WhetherStandardErrorIsReadOrNot) {
  const status_case& c = GetParam();
  invocation unread = c.how;
  unread.close_error_reader = true;
  for (const invocation& how : {c.how, unread}) {
    SCOPED_TRACE(how.close_error_reader ? "standard error unread"
                                        : "standard error to a file");
    const outcome result = run(how);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // Unread, standard error is no file of ours to look at.
    if (how.close_error_reader) continue;
    if (c.message.empty())
      EXPECT_EQ(result.err, "");
    else
      EXPECT_EQ(result.err.rfind(c.message, 0), 0U) << result.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, KeepsItsStatus,
    testing::Values(
        status_case{{.input = "sgd bzs\n"}, 0, "the cat\r\n", ""},
        status_case{{.input = "hello world\n"},
                    1,
                    "",
                    "unshift: no clue word at any shift\n"},
        status_case{{.input = ""}, 1, "", "unshift: no input\n"},
        status_case{{.input = long_line(max_line + 1) + "\n"},
                    2,
                    "",
                    "unshift: line longer than 1048576 bytes\n"},
        status_case{{.input_path = "/"}, 2, "", "unshift: read error: "},
        status_case{{.input = "sgd bzs\n", .unwritable_output = true},
                    2,
                    "",
                    "unshift: write error: "}));

// A non-blocking input that has nothing yet is waited for, not a failure.
TEST(Unshift, WaitsForANonBlockingInput) {
  const outcome result = run({.pieces = {"sgd ", "bzs\n"},
                              .pause_ms = 200,
                              .nonblocking_input = true});
  EXPECT_EQ(result.out, "the cat\r\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// So is a non-blocking output that is full.
TEST(Unshift, WaitsForANonBlockingOutput) {
  const outcome result = run(
      {.input = long_line(max_line) + "\n", .slow_nonblocking_output = true});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(result.out == "the " + std::string(max_line - 4, 'c') + "\r\n")
      << "output of " << result.out.size() << " bytes";
}

}  // namespace
