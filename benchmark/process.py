#!/usr/bin/env python3
"""Whole-process CPU time of unshift on each 1 MiB sample line, read from a
file and written to /dev/null, beside echo_line, which reads the line and
writes it back through the same text-stream layer and nothing else, and
byte_mover, which reads all its input in large blocks and writes it back
without looking at it: the least that any filter of a long line can cost.
The three run in turn, in a new order each round, so that the machine's
drift falls on all alike.

usage: process.py BUILD_DIR [--runs N]
"""
import os
import statistics
import subprocess
import tempfile

from spawning import programs_and_runs, rounds, spawn_on_file


def main():
    builds, runs = programs_and_runs(__doc__, 100, most=1)
    build = builds[0]
    programs = [os.path.join(build, "benchmark", "byte_mover"),
                os.path.join(build, "benchmark", "echo_line"),
                os.path.join(build, "unshift")]
    null = os.open(os.devnull, os.O_WRONLY)
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([os.path.join(build, "benchmark", "decode_benchmark"),
                        f"--samples={folder}"], check=True)
        print(f"{runs} runs each, in turn; median CPU time (user + system)")
        print(f"{'line':20} {'byte_mover us':>13} {'echo_line us':>12} "
              f"{'unshift us':>10} {'echo / mover':>12} {'unshift / mover':>15}")
        for name in sorted(os.listdir(folder)):
            line_file = os.path.join(folder, name)
            times = {program: [] for program in programs}
            for program in rounds(programs, runs):
                times[program].append(
                    spawn_on_file(program, line_file, null, (0, 1)).cpu_s)
            mover, echo, unshift = (statistics.median(times[p]) for p in programs)
            print(f"{name:20} {mover * 1e6:13.0f} {echo * 1e6:12.0f} "
                  f"{unshift * 1e6:10.0f} {echo / mover:12.2f} "
                  f"{unshift / mover:15.2f}")


main()
