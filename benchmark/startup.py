#!/usr/bin/env python3
"""Whole-process time and minor page faults of unshift on a typical line,
beside two programs that do nothing: a plain static C program, and
empty_main, linked as unshift is (a static PIE where the build makes one,
with packed relocations where configure takes them), the least that a
program which keeps address-space randomisation can cost.  All are spawned
in turn, in a new order each round, so that the machine's drift falls on
each alike.  More builds of unshift (linked in other ways, say) can be set
beside the first.

usage: startup.py BUILD_DIR [UNSHIFT...] [--runs N]
"""
import os
import statistics
import subprocess
import sys
import tempfile

from spawning import programs_and_runs, rounds, spawn_on_file


def build_static_floor(folder):
    source = os.path.join(folder, "floor.c")
    binary = os.path.join(folder, "static_floor")
    with open(source, "w") as f:
        f.write("int main(void) { return 0; }\n")
    subprocess.run(["cc", "-O2", "-static", "-o", binary, source], check=True)
    return binary


def main():
    paths, runs = programs_and_runs(__doc__, 400)
    build, others = paths[0], paths[1:]
    pie_floor = os.path.join(build, "benchmark", "empty_main")
    programs = [os.path.join(build, "unshift")] + others
    for program in [pie_floor] + programs:
        if not os.access(program, os.X_OK):
            sys.exit(f"no program {program}\n{__doc__}")
    with tempfile.TemporaryDirectory() as folder:
        static_floor = build_static_floor(folder)
        line_file = os.path.join(folder, "line")
        with open(line_file, "wb") as f:
            f.write(b"uijt jt b uftu.\n")
        null = os.open(os.devnull, os.O_WRONLY)
        everything = [static_floor, pie_floor] + programs
        for p in rounds(everything, 20):  # warm the page cache and the loader
            spawn_on_file(p, line_file, null)
        times = {p: [] for p in everything}
        faults = {p: [] for p in everything}
        for p in rounds(everything, runs):
            run = spawn_on_file(p, line_file, null)
            times[p].append(run.wall_ns)
            faults[p].append(run.minor_faults)
    print(f"runs: {runs} each, in turn, in a new order each round; "
          f"wall time and minor page faults")
    median = statistics.median
    for name, p in (("static C, empty main", static_floor),
                    ("empty_main, linked as unshift is", pie_floor)):
        print(f"floor ({name}): median {median(times[p]) / 1e3:.0f} us, "
              f"min {min(times[p]) / 1e3:.0f} us, faults {median(faults[p]):.0f}")
    for p in programs:
        ours = times[p]
        ratios = ", ".join(
            f"{name} {median(ours) / median(times[floor]):.3f}"
            for name, floor in (("static", static_floor), ("linked alike", pie_floor)))
        print(f"{p}: median {median(ours) / 1e3:.0f} us, min {min(ours) / 1e3:.0f} us, "
              f"faults {median(faults[p]):.0f}; median ratio to the floors: {ratios}")


main()
