#!/usr/bin/python3
"""How high PSNR can go in the format when PSNR is all that counts: 64 palette
colours and 64 pair-table entries (two colours each, shown on any two
neighbours of a row in either order), every colour an Rgb555 level, each
pixel its nearest choice (no dithering). For each photograph:

  1. k-means++ and 30 rounds of k-means give the palette; k-means of the
     6-dimensional pairs of neighbours the entries;
  2. Lloyd's iterations alternate an exact layout (each row split into
     single pixels and references by dynamic programming, each code its best
     colour or entry) with moving every colour to the mean of its pixels;
  3. random swaps (Franti and Kivijarvi, 2000): a palette colour or an entry
     takes the colours of a pixel (pair) drawn where the error is largest,
     two Lloyd iterations follow, and the swap is kept when the error fell.

An estimate of the format's reach, not a bound: the search costs thousands
of times what the best method may spend on a picture, and it gives up
the dithering that PSNR after a blur needs. Measured against the same area
average as bench/quality_compare.py.

With --free N, instead: N colours free of any rule (which the format cannot
show), fitted by k-means++ and 30 rounds of k-means, each pixel its nearest.

Usage: pair_table_estimate.py [--swaps N | --free N] [--jobs N] PHOTO...
(bench/quality_compare.sh's set: /usr/share/backgrounds/mate/nature/*.jpg)
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quality_metrics as qm  # noqa: E402
from quality_compare import read_ppm  # noqa: E402

WIDTH, HEIGHT, COLOURS, ENTRIES = 100, 50, 64, 64


def psnr(sum_of_squares):
    return 10 * np.log10(255.0 ** 2 / (sum_of_squares / (WIDTH * HEIGHT * 3)))


def kmeans(points, k, rng, rounds=30):
    centres = [points[rng.integers(len(points))]]
    for _ in range(k - 1):
        nearest = np.min(((points[:, None] - np.array(centres)[None]) ** 2).sum(-1), 1)
        centres.append(points[rng.choice(len(points), p=nearest / nearest.sum())])
    centres = np.array(centres)
    for _ in range(rounds):
        owner = ((points[:, None] - centres[None]) ** 2).sum(-1).argmin(1)
        for j in range(k):
            if (owner == j).any():
                centres[j] = points[owner == j].mean(0)
    return centres


def lay_out(target, palette, entries):
    """The exact best layout: per row, single pixels and references by
    dynamic programming. Labels: a palette index, COLOURS + pattern for a
    reference's first pixel (patterns: each entry in order, then reversed),
    -1 for its second."""
    patterns = np.concatenate([entries, entries[:, ::-1]], 0)
    single = ((target[:, :, None] - palette[None, None]) ** 2).sum(-1)
    single_best, single_cost = single.argmin(-1), single.min(-1)
    pair = (((target[:, :-1, None] - patterns[None, None, :, 0]) ** 2).sum(-1) +
            ((target[:, 1:, None] - patterns[None, None, :, 1]) ** 2).sum(-1))
    pair_best, pair_cost = pair.argmin(-1), pair.min(-1)
    cost = np.zeros((HEIGHT, WIDTH + 1))
    step = np.ones((HEIGHT, WIDTH + 1), int)
    cost[:, 1] = single_cost[:, 0]
    for x in range(2, WIDTH + 1):
        one = cost[:, x - 1] + single_cost[:, x - 1]
        two = cost[:, x - 2] + pair_cost[:, x - 2]
        cost[:, x] = np.minimum(one, two)
        step[:, x] = np.where(two < one, 2, 1)
    labels = np.zeros((HEIGHT, WIDTH), int)
    for y in range(HEIGHT):
        x = WIDTH
        while x > 0:
            if step[y, x] == 1:
                labels[y, x - 1] = single_best[y, x - 1]
                x -= 1
            else:
                labels[y, x - 2] = COLOURS + pair_best[y, x - 2]
                labels[y, x - 1] = -1
                x -= 2
    return labels, cost[:, WIDTH].sum()


def shown(palette, entries, labels):
    patterns = np.concatenate([entries, entries[:, ::-1]], 0)
    picture = np.zeros((HEIGHT, WIDTH, 3))
    alone = (labels >= 0) & (labels < COLOURS)
    picture[alone] = palette[labels[alone]]
    ys, xs = np.nonzero(labels >= COLOURS)
    p = labels[ys, xs] - COLOURS
    picture[ys, xs], picture[ys, xs + 1] = patterns[p, 0], patterns[p, 1]
    return picture


def refit(target, palette, entries, labels):
    palette, entries = palette.copy(), entries.copy()
    for k in range(COLOURS):
        if (labels == k).any():
            palette[k] = target[labels == k].mean(0)
    ys, xs = np.nonzero(labels >= COLOURS)
    p = labels[ys, xs] - COLOURS
    entry, reversed_ = p % ENTRIES, p >= ENTRIES
    for e in range(ENTRIES):
        mine = entry == e
        left, right, r = target[ys[mine], xs[mine]], target[ys[mine], xs[mine] + 1], reversed_[mine]
        for word, pixels in ((0, np.concatenate([left[~r], right[r]])), (1, np.concatenate([right[~r], left[r]]))):
            if len(pixels):
                entries[e, word] = pixels.mean(0)
    return palette, entries


def lloyd(target, palette, entries, rounds):
    for _ in range(rounds):
        labels, _ = lay_out(target, qm.nearest_levels(palette), qm.nearest_levels(entries))
        palette, entries = refit(target, palette, entries, labels)
    labels, error = lay_out(target, qm.nearest_levels(palette), qm.nearest_levels(entries))
    return palette, entries, labels, error


def area_average(path):
    with tempfile.TemporaryDirectory() as work:
        ppm = os.path.join(work, "photo.ppm")
        subprocess.run(["convert", path, "-strip", "-depth", "8", "-type", "TrueColor", "ppm:" + ppm], check=True)
        return qm.area_average(read_ppm(ppm), WIDTH, HEIGHT)


def free_colours(job):
    path, count = job
    target = area_average(path).reshape(-1, 3)
    colours = qm.nearest_levels(kmeans(target, count, np.random.default_rng(5)))
    error = ((target[:, None] - colours[None]) ** 2).sum(-1).min(1).sum()
    return os.path.splitext(os.path.basename(path))[0], psnr(error)


def estimate(job):
    path, swaps = job
    target = area_average(path)
    rng = np.random.default_rng(5)
    palette = kmeans(target.reshape(-1, 3), COLOURS, rng)
    pairs = np.concatenate([target[:, 0:-1:2], target[:, 1::2]], -1).reshape(-1, 6)
    entries = kmeans(pairs, ENTRIES, rng).reshape(ENTRIES, 2, 3)
    palette, entries, labels, error = lloyd(target, palette, entries, 25)
    first = error
    for _ in range(swaps):
        shown_now = shown(qm.nearest_levels(palette), qm.nearest_levels(entries), labels)
        pixel_error = ((target - shown_now) ** 2).sum(-1).reshape(-1)
        y, x = divmod(int(rng.choice(len(pixel_error), p=pixel_error / pixel_error.sum())), WIDTH)
        x = min(x, WIDTH - 2)
        new_palette, new_entries = palette.copy(), entries.copy()
        if rng.random() < 0.5:
            new_entries[rng.integers(ENTRIES)] = target[y, x:x + 2]
        else:
            new_palette[rng.integers(COLOURS)] = target[y, x]
        new_palette, new_entries, new_labels, new_error = lloyd(target, new_palette, new_entries, 2)
        if new_error < error:
            palette, entries, labels, error = new_palette, new_entries, new_labels, new_error
    return os.path.splitext(os.path.basename(path))[0], psnr(first), psnr(error)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--swaps", type=int, default=2000)
    parser.add_argument("--free", type=int, metavar="N")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("photos", nargs="+")
    args = parser.parse_args()
    if args.free:
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
            results = list(pool.map(free_colours, [(photo, args.free) for photo in args.photos]))
        print(f"| photograph | PSNR with {args.free} free colours |")
        print("|---|---|")
        for name, value in results:
            print(f"| {name} | {value:.2f} |")
        print(f"| mean | {np.mean([r[1] for r in results]):.2f} |")
        return
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        results = list(pool.map(estimate, [(photo, args.swaps) for photo in args.photos]))
    print(f"| photograph | PSNR after Lloyd's iterations | after {args.swaps} random swaps |")
    print("|---|---|---|")
    for name, first, last in results:
        print(f"| {name} | {first:.2f} | {last:.2f} |")
    print(f"| mean | {np.mean([r[1] for r in results]):.2f} | {np.mean([r[2] for r in results]):.2f} |")


if __name__ == "__main__":
    main()
