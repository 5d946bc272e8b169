#!/usr/bin/env python3
"""What a run of unshift costs when its input goes on past its line, as in
`while unshift; do :; done < lines.txt`.

First, whole processes side by side: a short line alone, and the same line
followed by megabytes of other lines, each spawned in turn, in a new order
each round, so that the machine's drift falls on both alike; the ratio
should be close to 1, since a run need read no more than its line.  Then
the loop over a file of 10,000 lines, one run per line on the same open
file, timed whole, for each program given: with two (an earlier build
first, say) their ratio, the loops run in turn, in a new order each round.

usage: line_by_line.py UNSHIFT [UNSHIFT...] [--runs N]
"""
import os
import random
import statistics
import sys
import tempfile
import time

from spawning import programs_and_runs, rounds, spawn, spawn_on_file

WORDS = ("the this that a an of to in is it was for on with as by at from "
         "line text shift letter word quick brown fox jumps over lazy dog "
         "every place along alphabet restore common reader file next").split()


def shifted_back(text, passes):
    """text enciphered so that `passes` shift passes restore it."""
    return "".join(chr((ord(c) - ord("a") - passes) % 26 + ord("a"))
                   if "a" <= c <= "z" else c for c in text)


def lines(count, seed=20261214):
    """count lines that each decode: lower-case words, a clue word among them."""
    pick = random.Random(seed)
    out = []
    for _ in range(count):
        words = [pick.choice(WORDS) for _ in range(pick.randint(4, 12))]
        words.insert(pick.randrange(len(words)), "the")
        out.append(shifted_back(" ".join(words) + ".", pick.randint(1, 26)))
    return "".join(line + "\n" for line in out).encode()


def loop_over(program, path, count, null):
    """Runs program once per line of path, all on the one open file."""
    with open(path, "rb") as f:
        start = time.perf_counter_ns()
        for _ in range(count):
            if spawn(program, f.fileno(), null).status != 0:
                sys.exit(f"{program} stopped before the end of {path}")
        return time.perf_counter_ns() - start


def main():
    programs, runs = programs_and_runs(__doc__, 300)
    null = os.open(os.devnull, os.O_WRONLY)
    line_count = 10000
    with tempfile.TemporaryDirectory() as folder:
        alone = os.path.join(folder, "alone")
        followed = os.path.join(folder, "followed")
        many = os.path.join(folder, "many")
        first = b"uijt jt b uftu.\n"
        rest = lines(50000, seed=1)
        with open(alone, "wb") as f:
            f.write(first)
        with open(followed, "wb") as f:
            f.write(first + rest)
        with open(many, "wb") as f:
            f.write(lines(line_count))
        print(f"a short line alone, and followed by {len(rest) / 1e6:.1f} MB: "
              f"{runs} runs each, in turn; median wall time")
        for program in programs:
            times = {alone: [], followed: []}
            faults = {alone: [], followed: []}
            for path in rounds((alone, followed), 20):  # warm the page cache
                spawn_on_file(program, path, null)
            for path in rounds((alone, followed), runs):
                run = spawn_on_file(program, path, null)
                times[path].append(run.wall_ns)
                faults[path].append(run.minor_faults)
            a, b = (statistics.median(times[p]) for p in (alone, followed))
            print(f"  {program}: alone {a / 1e3:.0f} us, followed {b / 1e3:.0f} us, "
                  f"ratio {b / a:.3f}; minor faults "
                  f"{statistics.median(faults[alone]):.0f} and "
                  f"{statistics.median(faults[followed]):.0f}")
        loop_rounds = 3
        print(f"\n{line_count} lines, one run each on the same file: "
              f"{loop_rounds} loops each, in turn, in a new order each round")
        loops = {p: [] for p in programs}
        for program in rounds(programs, loop_rounds):
            loops[program].append(loop_over(program, many, line_count, null))
        for program in programs:
            print(f"  {program}: fastest loop {min(loops[program]) / 1e6:.0f} ms")
        if len(programs) == 2:
            before, after = (min(loops[p]) for p in programs)
            print(f"  second / first: {after / before:.3f}")


main()
