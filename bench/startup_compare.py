#!/usr/bin/env python3
"""Times whole runs of bmp2pcp on a small picture against programs that do
nothing, interleaved, and prints the medians and their ratios: what a
conversion costs beyond starting and ending a process, and what each way of
linking the converter costs at start-up.

Each converter (--converter LABEL=PATH, one per way it is linked) runs
twice a round: once writing a new file ("new output", removed after the
round, untimed) and once replacing the file that the previous round wrote
("replacing"). Replacing costs more on most file systems: the old file's
blocks are freed when the rename drops its last name, inside the
converter's run (about 0.3 ms on ext4 here). The baselines (--baseline
LABEL=PATH) run once a round; ratios are to the first.

Every program is started with posix_spawn, as compare.py starts its tools.
Besides the wall time of each run (the figure that counts) it prints the
CPU time the run's process used, which a busy machine disturbs less.

Usage: bench/startup_compare.py [--runs N] [--size WxH] --baseline LABEL=PATH ...
                                --converter LABEL=PATH ... MAKE_BMP WORKDIR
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


def labelled_path(text):
    label, separator, path = text.partition("=")
    if not separator or not label or not path:
        raise argparse.ArgumentTypeError(f"expected LABEL=PATH, not {text!r}")
    return label, os.path.abspath(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=2000)
    parser.add_argument("--size", default="640x480")
    parser.add_argument("--baseline", type=labelled_path, action="append", required=True)
    parser.add_argument("--converter", type=labelled_path, action="append", required=True)
    parser.add_argument("make_bmp")
    parser.add_argument("workdir")
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)

    width, height = (int(n) for n in args.size.split("x"))
    bmp = os.path.join(args.workdir, f"input-{width}x{height}.bmp")
    if not os.path.exists(bmp):
        subprocess.run([args.make_bmp, str(width), str(height), bmp], check=True)
    commands = {label: [path] for label, path in args.baseline}
    fresh_outputs = []
    for number, (label, path) in enumerate(args.converter):
        fresh_output = os.path.join(args.workdir, f"startup-new-{number}.pcp")
        fresh_outputs.append(fresh_output)
        commands[f"{label}, new output"] = [path, bmp, fresh_output]
        commands[f"{label}, replacing"] = [path, bmp, os.path.join(args.workdir, f"startup-out-{number}.pcp")]
    for command in commands.values():  # the input into the page cache, the replaced files made
        spawn(command)
    for fresh_output in fresh_outputs:
        os.unlink(fresh_output)

    load_before = os.getloadavg()
    wall = {name: [] for name in commands}
    cpu = {name: [] for name in commands}
    names = list(commands)
    for round_number in range(args.runs):
        # Interleaved, the order flipping each round, so that no program
        # always runs right after the same other one.
        for name in names if round_number % 2 == 0 else names[::-1]:
            elapsed, used = spawn(commands[name])
            wall[name].append(elapsed)
            cpu[name].append(used)
        for fresh_output in fresh_outputs:
            os.unlink(fresh_output)
    load_after = os.getloadavg()

    reference = args.baseline[0][0]
    width_of_names = max(len(name) for name in names)
    print(f"{'program':>{width_of_names}} | {'wall median':>11} {'q1':>9} {'q3':>9} | {'CPU median':>10} | "
          f"{'wall / ' + reference}")
    for name in names:
        q1, _, q3 = statistics.quantiles(wall[name], n=4)
        ratio = statistics.median(wall[name]) / statistics.median(wall[reference])
        print(f"{name:>{width_of_names}} | {statistics.median(wall[name]) * 1e3:9.3f}ms {q1 * 1e3:7.3f}ms "
              f"{q3 * 1e3:7.3f}ms | {statistics.median(cpu[name]) * 1e3:8.3f}ms | {ratio:.2f}")
    print(f"(bmp2pcp on {width}x{height}; medians of {args.runs} interleaved rounds; load average "
          f"{load_before[0]:.2f} before, {load_after[0]:.2f} after, on {os.cpu_count()} CPUs)")


if __name__ == "__main__":
    main()
