#!/usr/bin/python3
"""The Python package's throughput on this machine, side by side with pcpconvert:

    bench/cluster_compare.py [--count N] [--runs N] [--batch-size N] [--build DIR]

1. Threads: paircoded.encode on one thread and on one thread per core, in
   one process (the library lets go of the interpreter lock during each
   call): pictures a second for JPEG files by name, and for the same
   pictures already decoded into numpy arrays.
   The same arrays again through the library loaded with ctypes.PyDLL,
   which holds the lock during each call, show what letting go of it gives.
2. The cluster engine: paircoded.dask.convert on a distributed.LocalCluster
   of 1 and of 2 worker processes (one thread each), against pcpconvert -j 1
   and -j 2 on the same files; the engine's cost per picture is its time per
   picture less pcpconvert's at the same parallelism. Then 2 workers with one
   picture a task, to show what batching saves.
3. The cost of a task alone: 5 x COUNT pictures of 100 x 50 pixels (PNG),
   which take the library a fraction of a millisecond, with 2 workers at 1
   and at 16 pictures a task, against pcpconvert -j 2.

COUNT JPEG photographs (default 400) of 2000 x 1500, each a different
window of the bundled sample scaled up, are made once under
${PCP_BENCH_DIR:-/tmp/pcp-cluster-bench} and read from the page cache. Each
figure is the median of RUNS (default 3) runs; the cluster is started and
given a warm-up batch before its runs are timed. Runs against the build in
DIR (default build/: cmake --workflow --preset default) and the package in
python/, with Debian's Python and its numpy, Pillow and distributed.
"""

import argparse
import concurrent.futures
import datetime
import logging
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--batch-size", type=int, default=16)
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build")
    arguments = parser.parse_args()
    if min(arguments.count, arguments.runs, arguments.batch_size) < 1:
        parser.error("--count, --runs and --batch-size take a positive whole number")
    return arguments


def make_pictures(count, size=(2000, 1500), kind="jpg"):
    """COUNT windows of the sample scaled up, each SIZE, made once."""
    from PIL import Image
    folder = pathlib.Path(os.environ.get("PCP_BENCH_DIR", "/tmp/pcp-cluster-bench")) / f"{kind}-{size[0]}-{count}"
    if len(list(folder.glob(f"*.{kind}"))) == count:
        return sorted(str(path) for path in folder.glob(f"*.{kind}"))
    folder.mkdir(parents=True, exist_ok=True)
    with Image.open(ROOT / "samples" / "coffee.jpg") as sample:
        large = sample.convert("RGB").resize((size[0] * 6 // 5, size[1] * 6 // 5), Image.LANCZOS)
    for i in range(count):
        left, top = (i * 37) % (size[0] // 5), (i * 53) % (size[1] // 5)
        window = large.crop((left, top, left + size[0], top + size[1]))
        window.save(folder / f"photo-{i:05d}.{kind}", **({"quality": 90} if kind == "jpg" else {}))
    return sorted(str(path) for path in folder.glob(f"*.{kind}"))


def median_rate(count, runs, run):
    """Pictures a second: count over the median of the runs' wall times."""
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return count / statistics.median(times)


def main():
    arguments = parse_arguments()
    library = arguments.build / "libpaircoded.so.2"
    pcpconvert = arguments.build / "pcpconvert"
    for needed in (library, pcpconvert):
        if not needed.exists():
            sys.exit(f"cluster_compare: {needed} is missing: cmake --workflow --preset default")
    # Set before the package loads, and inherited by the cluster's workers.
    os.environ["PAIRCODED_LIBRARY"] = str(library)
    os.environ["PYTHONPATH"] = str(ROOT / "python") + os.pathsep + os.environ.get("PYTHONPATH", "")
    sys.path.insert(0, str(ROOT / "python"))
    import numpy
    from PIL import Image
    import distributed
    import paircoded
    import paircoded.dask

    cores = os.cpu_count()
    pictures = make_pictures(arguments.count)
    count, runs = len(pictures), arguments.runs
    files_by_name = paircoded._library.has("pcp_encode_picture_file")
    rows = []

    def threads(name, items, encode):
        for workers in (1, 2):
            with concurrent.futures.ThreadPoolExecutor(workers) as pool:
                rate = median_rate(len(items), runs, lambda: list(pool.map(encode, items)))
            rows.append((f"{name}, {workers} thread{'s' * (workers > 1)} in one process", rate))
            print(f"{rows[-1][0]}: {rate:.1f} pictures/s", flush=True)

    arrays = []
    for path in pictures[:min(count, 100)]:
        with Image.open(path) as image:
            arrays.append(numpy.asarray(image.convert("RGB")))
    threads("encode(array of 2000 x 1500)", arrays, paircoded.encode)
    # The same entry called with the lock held throughout (ctypes.PyDLL), as
    # an extension that never lets go of it would: threads gain nothing.
    import ctypes
    held = ctypes.PyDLL(str(library)).pcp_encode_rgb_with
    held.argtypes = paircoded._library.lib.pcp_encode_rgb_with.argtypes
    options = paircoded._options.make_options()

    def encode_holding_the_lock(array):
        out, size = ctypes.create_string_buffer(paircoded.MAX_FILE_SIZE), ctypes.c_size_t()
        height, width, _ = array.shape
        paircoded._library.call(held, array.ctypes.data, width, height, array.strides[0], ctypes.byref(options),
                                out, ctypes.byref(size))

    threads("the same with the interpreter lock held", arrays, encode_holding_the_lock)
    if not files_by_name:
        print("The library has no pcp_encode_picture_file: no figures for files by name, nor the cluster's.")
        return
    threads("encode(JPEG file by name)", pictures, paircoded.encode)

    work = pathlib.Path(tempfile.mkdtemp(prefix="pcp-cluster-"))
    try:
        def pcpconvert_rate(files, jobs, what):
            out = work / f"pcpconvert-{jobs}"

            def run():
                shutil.rmtree(out, ignore_errors=True)
                subprocess.run([str(pcpconvert), "-q", "-j", str(jobs), "-o", str(out)] + files, check=True)
            rate = median_rate(len(files), runs, run)
            rows.append((f"pcpconvert -j {jobs}{what}", rate))
            print(f"{rows[-1][0]}: {rate:.1f} pictures/s", flush=True)
            return rate

        def engine(workers, batch_size, files):
            with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                          dashboard_address=":0", silence_logs=logging.CRITICAL) as cluster, \
                    distributed.Client(cluster) as client:
                out = work / f"dask-{workers}-{batch_size}"
                paircoded.dask.convert(files[:8], out, client, batch_size=batch_size)  # warm-up

                def run():
                    shutil.rmtree(out, ignore_errors=True)
                    report = paircoded.dask.convert(files, out, client, batch_size=batch_size)
                    assert len(report.converted) == len(files), report.summary()
                return median_rate(len(files), runs, run)

        def compare(workers, batch_size, files, against, what=""):
            rate = engine(workers, batch_size, files)
            overhead = (workers / rate - workers / against) * 1000
            rows.append((f"paircoded.dask.convert{what}, {workers} worker{'s' * (workers > 1)}, {batch_size} "
                         f"picture{'s' * (batch_size > 1)} a task", rate, overhead))
            print(f"{rows[-1][0]}: {rate:.1f} pictures/s, {overhead:+.2f} ms a picture against pcpconvert -j {workers}",
                  flush=True)

        pcpconvert_rates = {jobs: pcpconvert_rate(pictures, jobs, "") for jobs in (1, 2)}
        for workers, batch_size in ((1, arguments.batch_size), (2, arguments.batch_size), (2, 1)):
            compare(workers, batch_size, pictures, pcpconvert_rates[workers])
        tiny = make_pictures(5 * count, (100, 50), "png")
        what = ", 100 x 50 PNGs"
        against = pcpconvert_rate(tiny, 2, what)
        for batch_size in (1, arguments.batch_size):
            compare(2, batch_size, tiny, against, what)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"\n{count} JPEG pictures of 2000 x 1500 and {5 * count} PNGs of 100 x 50, {cores} cores, medians of {runs} runs, "
          f"{datetime.date.today().isoformat()}:\n")
    print("| what runs | pictures a second | cost a picture against pcpconvert |")
    print("|---|---|---|")
    for row in rows:
        print(f"| {row[0]} | {row[1]:.1f} | " + (f"{row[2]:+.2f} ms |" if len(row) > 2 else " |"))


if __name__ == "__main__":
    main()
