#!/usr/bin/env python3
"""Whole-process CPU time of unshift on each 1 MiB sample line, read from a
file and written to /dev/null, beside echo_line, which reads the line and
writes it back through the same text-stream layer and nothing else,
byte_mover, which reads all its input in large blocks and writes it back
without looking at it, the least that any filter of a long line can cost,
and byte_looker, which also runs memchr once over each block, the least
that any filter which looks at its bytes can cost.  unshift runs as built,
with the widest vectors that the processor runs, and held to the narrowest
(tests/unshift_narrowest_vectors, where the build has it); more builds of
unshift can be set beside them.  All run in turn, in a new order each
round, so that the machine's drift falls on all alike.

usage: process.py BUILD_DIR [UNSHIFT...] [--runs N]
"""
import os
import statistics
import subprocess
import tempfile

from spawning import programs_and_runs, rounds, spawn_on_file


def main():
    paths, runs = programs_and_runs(__doc__, 100)
    build, others = paths[0], paths[1:]
    floors = [os.path.join(build, "benchmark", name)
              for name in ("byte_mover", "byte_looker")]
    narrowest = os.path.join(build, "tests", "unshift_narrowest_vectors")
    unshifts = [os.path.join(build, "unshift")]
    if os.path.exists(narrowest):
        unshifts.append(narrowest)
    unshifts += others
    programs = floors + [os.path.join(build, "benchmark", "echo_line")] + unshifts
    names = ["byte_mover", "byte_looker", "echo_line", "unshift"]
    names += ["narrowest"] if narrowest in unshifts else []
    names += [f"other {i + 1}" for i in range(len(others))]
    for i, other in enumerate(others):
        print(f"other {i + 1}: {other}")
    null = os.open(os.devnull, os.O_WRONLY)
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([os.path.join(build, "benchmark", "decode_benchmark"),
                        f"--samples={folder}"], check=True)
        print(f"{runs} runs each, in turn; median CPU time (user + system) in "
              "us, then each over byte_looker's")
        print(f"{'line':20} " + " ".join(f"{n:>11}" for n in names) + " | " +
              " ".join(f"{n:>11}" for n in names if n != "byte_looker"))
        for name in sorted(os.listdir(folder)):
            line_file = os.path.join(folder, name)
            times = {program: [] for program in programs}
            for program in rounds(programs, runs):
                times[program].append(
                    spawn_on_file(program, line_file, null, (0, 1)).cpu_s)
            medians = [statistics.median(times[p]) for p in programs]
            looker = medians[1]
            print(f"{name:20} " +
                  " ".join(f"{m * 1e6:11.0f}" for m in medians) + " | " +
                  " ".join(f"{m / looker:11.2f}"
                           for i, m in enumerate(medians) if i != 1))


main()
