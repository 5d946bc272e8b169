#!/usr/bin/env python3
"""Whole-process CPU time of unshift on each 1 MiB sample line, read from a
file and written to /dev/null, beside echo_line, which reads the line and
writes it back through the same text-stream layer and nothing else.  The two
run in turn, so that the machine's drift falls on both alike.

usage: process.py BUILD_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile


def cpu_time(program, line_file, null):
    with open(line_file, "rb") as line:
        pid = os.posix_spawn(program, [program], {},
                             file_actions=[(os.POSIX_SPAWN_DUP2, line.fileno(), 0),
                                           (os.POSIX_SPAWN_DUP2, null, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"{program} failed on {line_file}")
    return usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    unshift = os.path.join(build, "unshift")
    echo = os.path.join(build, "benchmark", "echo_line")
    null = os.open(os.devnull, os.O_WRONLY)
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([os.path.join(build, "benchmark", "decode_benchmark"),
                        f"--samples={folder}"], check=True)
        print(f"{runs} runs each, alternating; median CPU time (user + system)")
        print(f"{'line':18} {'echo_line us':>13} {'unshift us':>11} {'ratio':>6}")
        for name in sorted(os.listdir(folder)):
            line_file = os.path.join(folder, name)
            times = {echo: [], unshift: []}
            for _ in range(runs):
                for program in times:
                    times[program].append(cpu_time(program, line_file, null))
            base = statistics.median(times[echo])
            ours = statistics.median(times[unshift])
            print(f"{name:18} {base * 1e6:13.0f} {ours * 1e6:11.0f} {ours / base:6.2f}")


main()
