#!/usr/bin/env python3
"""Times whole runs of bmp2pcp against reading the file (cat) and against the
general tools a user might pick instead, side by side and interleaved, and
prints medians, ratios and peak memory.

Usage: bench/compare.py [--runs N] [--sizes 0.3,3,12,48] BMP2PCP MAKE_BMP WORKDIR
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

SIZES = {  # megapixels -> width, height
    "0.3": (640, 480),
    "3": (2000, 1500),
    "12": (4000, 3000),
    "48": (8000, 6000),
}


def run(command):
    """Wall time in seconds of one run, process start included. Programs are
    started with posix_spawn, which costs this script far less than a fork,
    so that small runs are not swamped by the launcher."""
    if isinstance(command, str):
        command = ["/bin/sh", "-c", command]
    program = shutil.which(command[0])
    if program is None:
        sys.exit(f"not found: {command[0]}")
    null = os.open(os.devnull, os.O_RDWR)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(program, command, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed ({os.waitstatus_to_exitcode(status)}): {' '.join(command)}")
    return elapsed


def peak_memory(command):
    """Peak resident memory in KiB, measured by /usr/bin/time in a run of its
    own (a child forked from this script would count the script's memory)."""
    if isinstance(command, str):
        command = ["sh", "-c", command]
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=True)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--sizes", default="0.3,3,12,48")
    parser.add_argument("converter")
    parser.add_argument("make_bmp")
    parser.add_argument("workdir")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)

    tools = {
        "bmp2pcp": lambda bmp, out: [args.converter, bmp, out + ".pcp"],
        # Started directly, like bmp2pcp, so that no shell start is counted
        # in the floor; standard output goes to /dev/null.
        "cat": lambda bmp, out: ["cat", bmp],
        "ImageMagick": lambda bmp, out: ["convert", bmp, "-resize", "100x50!", "-dither", "FloydSteinberg",
                                         "-colors", "64", out + ".png"],
        "Netpbm": lambda bmp, out: f"bmptopnm '{bmp}' 2>/dev/null | pamscale -xsize 100 -ysize 50 "
                                   f"| pnmquant -floyd 64 > '{out}.ppm' 2>/dev/null",
    }
    rows = []
    for size in args.sizes.split(","):
        width, height = SIZES[size]
        bmp = os.path.join(args.workdir, f"input-{width}x{height}.bmp")
        if not os.path.exists(bmp):
            subprocess.run([args.make_bmp, str(width), str(height), bmp], check=True)
        out = os.path.join(args.workdir, "out")
        subprocess.run(["cat", bmp], stdout=subprocess.DEVNULL, check=True)  # into the page cache
        times = {name: [] for name in tools}
        for _ in range(args.runs):  # interleaved: each round runs every tool once
            for name, command in tools.items():
                times[name].append(run(command(bmp, out)))
        memory = {name: peak_memory(command(bmp, out)) for name, command in tools.items()}
        median = {name: statistics.median(values) for name, values in times.items()}
        rows.append((size, width, height, os.path.getsize(bmp), median, memory))

    print(f"{'MP':>4} {'size':>10} | {'bmp2pcp':>9} {'cat':>9} {'IM':>9} {'Netpbm':>9} | "
          f"{'ours/cat':>8} {'IM/ours':>8} {'Netpbm/ours':>11} | {'ours peak':>10} {'8 B/px+8 MiB':>12}")
    for size, width, height, length, median, memory in rows:
        ours = median["bmp2pcp"]
        limit_kib = (8 * width * height) // 1024 + 8 * 1024
        print(f"{size:>4} {width:>5}x{height:<5}| "
              f"{ours * 1000:8.1f}ms {median['cat'] * 1000:8.1f}ms {median['ImageMagick'] * 1000:8.1f}ms "
              f"{median['Netpbm'] * 1000:8.1f}ms | "
              f"{ours / median['cat']:8.2f} {median['ImageMagick'] / ours:8.1f} {median['Netpbm'] / ours:11.1f} | "
              f"{memory['bmp2pcp'] / 1024:8.1f}MB {limit_kib / 1024:10.1f}MB")
    print(f"medians of {args.runs} interleaved runs; peak = largest resident set (for a pipeline, of its largest process)")


if __name__ == "__main__":
    main()
