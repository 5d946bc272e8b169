"""What the whole-process benchmarks share: their command line, and a
program spawned and timed on an open input."""
import collections
import os
import random
import sys
import time

# One run of a program: wall time in ns, CPU time (user + system) in s, minor
# page faults, and exit status.
Run = collections.namedtuple("Run", "wall_ns cpu_s minor_faults status")


def programs_and_runs(usage, runs, most=None):
    """The paths named on the command line, at least one and at most `most`,
    and --runs N if given; else the usage, and the benchmark ends."""
    args = sys.argv[1:]
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    if not args or (most is not None and len(args) > most):
        sys.exit(usage)
    return [os.path.abspath(p) for p in args], runs


def spawn(program, input_fd, null):
    """Runs program with input_fd, from where it stands, as standard input
    and null as its output and error."""
    start = time.perf_counter_ns()
    pid = os.posix_spawn(program, [program], {},
                         file_actions=[(os.POSIX_SPAWN_DUP2, input_fd, 0),
                                       (os.POSIX_SPAWN_DUP2, null, 1),
                                       (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter_ns() - start
    return Run(elapsed, usage.ru_utime + usage.ru_stime, usage.ru_minflt,
               os.waitstatus_to_exitcode(status))


def spawn_on_file(program, path, null, statuses=(0,)):
    """Runs program on the file at path from its start; exits the benchmark
    if the status is not among statuses."""
    with open(path, "rb") as f:
        run = spawn(program, f.fileno(), null)
    if run.status not in statuses:
        sys.exit(f"{program} failed on {path} with status {run.status}")
    return run


def rounds(items, count, seed=20261214):
    """count rounds over items, in a new order each round, so that no item
    always follows the same one, which can bias the later ones by a few per
    cent."""
    order = list(items)
    shuffle = random.Random(seed).shuffle
    for _ in range(count):
        shuffle(order)
        yield from order
