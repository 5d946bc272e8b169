#!/usr/bin/env python3
"""Whole-process time of unshift on a typical line, as a ratio to a static C
program that does nothing, all spawned in turn so that the machine's drift
falls on each alike.  More than one build of unshift (linked in other ways,
say) can be set side by side.

usage: startup.py UNSHIFT [UNSHIFT...] [--runs N]
"""
import os
import random
import statistics
import subprocess
import sys
import tempfile

from spawning import programs_and_runs, spawn


def build_floor(folder):
    source = os.path.join(folder, "floor.c")
    binary = os.path.join(folder, "floor")
    with open(source, "w") as f:
        f.write("int main(void) { return 0; }\n")
    subprocess.run(["cc", "-O2", "-static", "-o", binary, source], check=True)
    return binary


def spawn_time(program, line_file, null):
    with open(line_file, "rb") as line:
        elapsed, _, status = spawn(program, line.fileno(), null)
    if status != 0:
        sys.exit(f"{program} failed")
    return elapsed


def main():
    programs, runs = programs_and_runs(__doc__, 400)
    with tempfile.TemporaryDirectory() as folder:
        floor = build_floor(folder)
        line_file = os.path.join(folder, "line")
        with open(line_file, "wb") as f:
            f.write(b"uijt jt b uftu.\n")
        null = os.open(os.devnull, os.O_WRONLY)
        times = {p: [] for p in [floor] + programs}
        for _ in range(20):  # warm the page cache and the loader
            for p in times:
                spawn_time(p, line_file, null)
        # In a new order each round, so that no program always follows the
        # same one.
        order = list(times)
        shuffle = random.Random(20261214).shuffle
        for _ in range(runs):
            shuffle(order)
            for p in order:
                times[p].append(spawn_time(p, line_file, null))
    base = times[floor]
    print(f"runs: {runs} each, in turn, in a new order each round")
    print(f"floor (static C, empty main): median {statistics.median(base) / 1e3:.0f} us,"
          f" min {min(base) / 1e3:.0f} us")
    for p in programs:
        ours = times[p]
        print(f"{p}: median {statistics.median(ours) / 1e3:.0f} us,"
              f" min {min(ours) / 1e3:.0f} us; ratio to the floor: median"
              f" {statistics.median(ours) / statistics.median(base):.3f},"
              f" min {min(ours) / min(base):.3f}")


main()
