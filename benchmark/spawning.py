"""What the whole-process benchmarks share: their command line, and a
program spawned and timed on an open input."""
import os
import sys
import time


def programs_and_runs(usage, runs):
    """The programs named on the command line, and --runs N if given."""
    args = sys.argv[1:]
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    if not args:
        sys.exit(usage)
    return [os.path.abspath(p) for p in args], runs


def spawn(program, input_fd, null):
    """Runs program with input_fd, from where it stands, as standard input
    and null as its output and error: (wall ns, minor faults, exit status)."""
    start = time.perf_counter_ns()
    pid = os.posix_spawn(program, [program], {},
                         file_actions=[(os.POSIX_SPAWN_DUP2, input_fd, 0),
                                       (os.POSIX_SPAWN_DUP2, null, 1),
                                       (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter_ns() - start
    return elapsed, usage.ru_minflt, os.waitstatus_to_exitcode(status)
