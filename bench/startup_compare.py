#!/usr/bin/env python3
"""Times whole runs of bmp2pcp on a small picture against a statically linked
program that does nothing, interleaved, and prints the medians and their
ratio: what a conversion costs beyond starting and ending a process.

The converter runs twice a round: once writing a new file ("new output",
removed after the round, untimed) and once replacing the file that the
previous round wrote ("replacing"). Replacing costs more on most file
systems: the old file's blocks are freed when the rename drops its last
name, inside the converter's run (about 0.3 ms on ext4 here).

Both programs are started with posix_spawn, as compare.py starts its tools.
Besides the wall time of each run (the figure that counts) it prints the
CPU time the run's process used, which a busy machine disturbs less.

Usage: bench/startup_compare.py [--runs N] [--size WxH] BMP2PCP MAKE_BMP DO_NOTHING WORKDIR
"""
import argparse
import os
import statistics
import subprocess
import time


def spawn(command):
    """Wall time and CPU time (user + system) in seconds of one run."""
    null = os.open(os.devnull, os.O_RDWR)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed ({os.waitstatus_to_exitcode(status)}): {' '.join(command)}")
    return elapsed, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=2000)
    parser.add_argument("--size", default="640x480")
    parser.add_argument("converter")
    parser.add_argument("make_bmp")
    parser.add_argument("do_nothing")
    parser.add_argument("workdir")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)

    width, height = (int(n) for n in args.size.split("x"))
    bmp = os.path.join(args.workdir, f"input-{width}x{height}.bmp")
    if not os.path.exists(bmp):
        subprocess.run([args.make_bmp, str(width), str(height), bmp], check=True)
    fresh_output = os.path.join(args.workdir, "startup-new.pcp")
    commands = {
        "do-nothing": [os.path.abspath(args.do_nothing)],
        "new output": [os.path.abspath(args.converter), bmp, fresh_output],
        "replacing": [os.path.abspath(args.converter), bmp, os.path.join(args.workdir, "startup-out.pcp")],
    }
    for command in commands.values():  # the input into the page cache, the replaced file made
        spawn(command)
    os.unlink(fresh_output)

    load_before = os.getloadavg()
    wall = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    names = list(commands)
    for round_number in range(args.runs):
        # Interleaved, the order flipping each round, so that neither
        # program always runs right after the other.
        for name in names if round_number % 2 == 0 else names[::-1]:
            elapsed, used = spawn(commands[name])
            wall[name].append(elapsed)
            cpu[name].append(used)
        os.unlink(fresh_output)
    load_after = os.getloadavg()

    print(f"{'program':>12} | {'wall median':>11} {'q1':>9} {'q3':>9} | {'CPU median':>10}")
    for name in names:
        q1, _, q3 = statistics.quantiles(wall[name], n=4)
        print(f"{name:>12} | {statistics.median(wall[name]) * 1e3:9.3f}ms {q1 * 1e3:7.3f}ms {q3 * 1e3:7.3f}ms | "
              f"{statistics.median(cpu[name]) * 1e3:8.3f}ms")
    for name in ("new output", "replacing"):
        ratio = statistics.median(wall[name]) / statistics.median(wall["do-nothing"])
        cpu_ratio = statistics.median(cpu[name]) / statistics.median(cpu["do-nothing"])
        print(f"bmp2pcp {width}x{height}, {name} / do-nothing: {ratio:.2f} wall, {cpu_ratio:.2f} CPU")
    print(f"(medians of {args.runs} interleaved rounds; load average {load_before[0]:.2f} before, "
          f"{load_after[0]:.2f} after, on {os.cpu_count()} CPUs)")


if __name__ == "__main__":
    main()
