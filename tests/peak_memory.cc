// peak_memory PROGRAM [ARGUMENT...]: runs PROGRAM with this process's
// standard streams, writes the peak resident memory of that run in KiB to
// descriptor 3, and exits with PROGRAM's status.
//
// On Linux a child's peak counts the memory of the process it was forked
// from, up to the exec.  A test harness holds long lines and their outputs,
// so measured from there the program would seem to grow with the harness.
// Started from this small process instead, the program is measured alone,
// give or take this process's own few pages, which are the same every run.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// What ru_maxrss counts in: bytes on Apple's systems, KiB elsewhere.
#ifdef __APPLE__
constexpr long maxrss_per_kib = 1024;
#else
constexpr long maxrss_per_kib = 1;
#endif

int main(int argc, char** argv) {
  constexpr int report = 3;
  if (argc < 2) return 125;
  const pid_t child = fork();
  if (child < 0) return 126;
  if (child == 0) {
    close(report);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 126;
  if (dprintf(report, "%ld\n", usage.ru_maxrss / maxrss_per_kib) < 0)
    return 126;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
