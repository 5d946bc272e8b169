#!/usr/bin/env python3
"""Whole-process time of unshift on a typical line, as a ratio to a static C
program that does nothing, both spawned in turn so that the machine's drift
falls on both alike.

usage: startup.py UNSHIFT [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def build_floor(folder):
    source = os.path.join(folder, "floor.c")
    binary = os.path.join(folder, "floor")
    with open(source, "w") as f:
        f.write("int main(void) { return 0; }\n")
    subprocess.run(["cc", "-O2", "-static", "-o", binary, source], check=True)
    return binary


def spawn_time(program, line_file, null):
    with open(line_file, "rb") as line:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(program, [program], {},
                             file_actions=[(os.POSIX_SPAWN_DUP2, line.fileno(), 0),
                                           (os.POSIX_SPAWN_DUP2, null, 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed")
    return elapsed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    with tempfile.TemporaryDirectory() as folder:
        floor = build_floor(folder)
        line_file = os.path.join(folder, "line")
        with open(line_file, "wb") as f:
            f.write(b"uijt jt b uftu.\n")
        null = os.open(os.devnull, os.O_WRONLY)
        times = {floor: [], program: []}
        for _ in range(20):  # warm the page cache and the loader
            spawn_time(floor, line_file, null)
            spawn_time(program, line_file, null)
        for _ in range(runs):
            for p in (floor, program):
                times[p].append(spawn_time(p, line_file, null))
    ours, base = times[program], times[floor]
    print(f"runs: {runs} each, alternating")
    print(f"floor (static C, empty main): median {statistics.median(base) / 1e3:.0f} us,"
          f" min {min(base) / 1e3:.0f} us")
    print(f"unshift:                      median {statistics.median(ours) / 1e3:.0f} us,"
          f" min {min(ours) / 1e3:.0f} us")
    print(f"ratio (median): {statistics.median(ours) / statistics.median(base):.3f}")
    print(f"ratio (min):    {min(ours) / min(base):.3f}")


main()
