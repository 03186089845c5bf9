#!/usr/bin/python3
"""Compares what each method makes of photographs at 100 x 50 with what a user
sees of them at that size, and prints the table of bench/quality_compare.sh.

Each photograph is measured against its area average over each target
pixel's footprint (quality_metrics.area_average). Every method's result is held to
the colours the format can show: our files are decoded by pcpview, which
widens Rgb555 as any viewer of the format does; the peers' 8-bit results are
rounded channel by channel to the nearest of those levels, their best case.

Usage: quality_compare.py [options] BIN_DIR WORK_DIR PHOTO...
BIN_DIR holds bmp2pcp, pcpview and pcp_best_convert.
"""
import argparse
import os
import subprocess
import sys

import numpy as np

import quality_metrics as qm

WIDTH, HEIGHT = 100, 50
MEASURES = ("PSNR dB", "mean CIEDE2000", "SSIM", "PSNR after σ = 1 blur")


def run(command, **kwargs):
    if isinstance(command, str):
        subprocess.run(["/bin/sh", "-c", command], check=True, **kwargs)
    else:
        subprocess.run(command, check=True, **kwargs)


def read_ppm(path):
    """A binary PPM with 8-bit samples."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace() or data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1 if data[at:at + 1] == b"#" else at + 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit P6 PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data, dtype=np.uint8, count=width * height * 3, offset=at + 1)
    return pixels.reshape(height, width, 3).astype(np.float64)


def write_ppm(path, rgb):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (rgb.shape[1], rgb.shape[0]))
        f.write(np.clip(np.rint(rgb), 0, 255).astype(np.uint8).tobytes())


def shown_path(work, name, label):
    """Where a method's result is kept as it is measured: as shown."""
    return os.path.join(work, f"{name}.{label}.shown.ppm")


def to_ppm(source, path):
    """Any picture ImageMagick reads, as an 8-bit RGB PPM (grey pictures too)."""
    run(["convert", source, "-strip", "-depth", "8", "-type", "TrueColor", "ppm:" + path])
    return path


class Methods:
    """Each method turns the photograph's PPM into a 100 x 50 RGB array held
    to the format's colours."""

    def __init__(self, bin_dir, work):
        self.bin = bin_dir
        self.work = work

    def _view(self, pcp):
        bmp = pcp + ".bmp"
        run([os.path.join(self.bin, "pcpview"), pcp, bmp])
        return read_ppm(to_ppm(bmp, pcp + ".ppm"))

    def bmp2pcp(self, ppm, name):
        bmp = os.path.join(self.work, name + ".source.bmp")
        run(["convert", ppm, "-type", "TrueColor", "BMP3:" + bmp])
        pcp = os.path.join(self.work, name + ".bmp2pcp.pcp")
        run([os.path.join(self.bin, "bmp2pcp"), bmp, pcp])
        return self._view(pcp)

    def best(self, ppm, name, options=()):
        tag = "best" + "".join("." + o.lstrip("-") for o in options)
        pcp = os.path.join(self.work, f"{name}.{tag}.pcp")
        run([os.path.join(self.bin, "pcp_best_convert"), *options, ppm, pcp])
        return self._view(pcp)

    def imagemagick(self, ppm, name):
        out = os.path.join(self.work, name + ".imagemagick.ppm")
        run(["convert", ppm, "-resize", f"{WIDTH}x{HEIGHT}!", "-dither", "FloydSteinberg", "-colors", "64",
             "-type", "TrueColor", "ppm:" + out])
        return qm.nearest_levels(read_ppm(out))

    def netpbm(self, ppm, name):
        out = os.path.join(self.work, name + ".netpbm.ppm")
        run(f"pamscale -width {WIDTH} -height {HEIGHT} '{ppm}' | pnmquant -floyd 64 > '{out}'", stderr=subprocess.DEVNULL)
        return qm.nearest_levels(read_ppm(out))

    def pngquant(self, ppm, name):
        resized = os.path.join(self.work, name + ".resized.png")
        out = os.path.join(self.work, name + ".pngquant.png")
        run(["convert", ppm, "-resize", f"{WIDTH}x{HEIGHT}!", "-type", "TrueColor", "png24:" + resized])
        run(["pngquant", "--force", "--speed", "1", "--output", out, "64", resized])
        return qm.nearest_levels(read_ppm(to_ppm(out, out + ".ppm")))


def measure(reference, picture):
    return (qm.psnr(reference, picture), qm.mean_ciede2000(reference, picture), qm.ssim(reference, picture),
            qm.blurred_psnr(reference, picture))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("bin_dir")
    parser.add_argument("work_dir")
    parser.add_argument("photos", nargs="+")
    parser.add_argument("--ablation", action="store_true",
                        help="also the best method with each of its levers taken away")
    parser.add_argument("--dither", metavar="LEVEL",
                        help="the best method's dither level, 0 (none) to 1 (full), instead of its default")
    parser.add_argument("--side-by-side", metavar="PNG",
                        help="writes bmp2pcp's picture, best's and the best peer's side by side, enlarged")
    parser.add_argument("--side-by-side-rows", metavar="NAMES",
                        help="the photographs (names without extension, comma-separated) of the side by side; "
                             "all by default")
    args = parser.parse_args()
    qm.self_check()
    os.makedirs(args.work_dir, exist_ok=True)
    methods = Methods(args.bin_dir, args.work_dir)

    level = ("--dither", args.dither) if args.dither is not None else ()
    rows = [
        ("bmp2pcp", methods.bmp2pcp),
        ("best", lambda ppm, name: methods.best(ppm, name, level)),
        ("ImageMagick", methods.imagemagick),
        ("Netpbm", methods.netpbm),
        ("pngquant", methods.pngquant),
    ]
    if args.ablation:
        for label, (_, options) in ABLATIONS.items():
            rows.append((label, lambda ppm, name, o=options: methods.best(ppm, name, o)))
    rows.append(("bound", None))

    results = {label: [] for label, _ in rows}
    names = []
    for photo in args.photos:
        name = os.path.splitext(os.path.basename(photo))[0]
        names.append(name)
        ppm = to_ppm(photo, os.path.join(args.work_dir, name + ".ppm"))
        reference = qm.area_average(read_ppm(ppm), WIDTH, HEIGHT)
        write_ppm(shown_path(args.work_dir, name, "reference"), reference)
        for label, method in rows:
            picture = qm.nearest_levels(reference) if method is None else method(ppm, name)
            results[label].append(measure(reference, picture))
            write_ppm(shown_path(args.work_dir, name, label), picture)
        print(f"measured {name}", file=sys.stderr)

    print(f"{len(names)} photographs, measured against their area average at {WIDTH} x {HEIGHT}; "
          "results held to the format's colours")
    print()
    print("| method | " + " | ".join(MEASURES) + " |")
    print("|---|" + "---|" * len(MEASURES))
    mean_of = {label: np.mean(np.array(results[label]), axis=0) for label, _ in rows}
    # The goal: each figure at least halfway from the best peer's to the bound's.
    mean_of["halfway"] = (mean_of["pngquant"] + mean_of["bound"]) / 2
    for label in [label for label, _ in rows] + ["halfway"]:
        means = mean_of[label]
        print(f"| {LABELS.get(label) or ABLATIONS[label][0]} | {means[0]:.2f} | {means[1]:.3f} | {means[2]:.4f} | {means[3]:.2f} |")
    half, best = mean_of["halfway"], mean_of["best"]
    reached = [best[0] >= half[0], best[1] <= half[1], best[2] >= half[2], best[3] >= half[3]]
    print()
    print("best at least halfway from pngquant to the bound on: "
          + (", ".join(m for m, r in zip(MEASURES, reached) if r) or "none"))
    print()
    print("Mean CIEDE2000 per photograph:")
    print()
    print("| photograph | " + " | ".join(label for label, _ in rows) + " |")
    print("|---|" + "---|" * len(rows))
    for i, name in enumerate(names):
        print(f"| {name} | " + " | ".join(f"{results[label][i][1]:.3f}" for label, _ in rows) + " |")
    wins = sum(results["best"][i][1] < results["pngquant"][i][1] for i in range(len(names)))
    print()
    print(f"best below pngquant in CIEDE2000 on {wins} of {len(names)} photographs")

    if args.side_by_side:
        peers = ("ImageMagick", "Netpbm", "pngquant")
        best_peer = min(peers, key=lambda p: np.mean([r[1] for r in results[p]]))
        rows_shown = args.side_by_side_rows.split(",") if args.side_by_side_rows else names
        side_by_side(args.work_dir, rows_shown, best_peer, args.side_by_side)


LABELS = {
    "bmp2pcp": "`bmp2pcp`'s own method",
    "best": "`best`",
    "ImageMagick": "ImageMagick `-resize 100x50! -dither FloydSteinberg -colors 64`",
    "Netpbm": "Netpbm `pamscale` + `pnmquant -floyd 64`",
    "pngquant": "pngquant 64 colours `--speed 1` on ImageMagick's resize",
    "bound": "the area average at Rgb555, no palette limit (a bound)",
    "halfway": "halfway from pngquant to the bound (the goal)",
}

# The best method with one lever taken away at a time (pcp_best_convert's
# options), for the closing note's account of what each lever buys.
ABLATIONS = {
    "best-bilinear": ("`best`, bilinear sampling instead of the area average", ("--bilinear",)),
    "best-unrefined": ("`best`, palette not refined by k-means", ("--no-refine",)),
    "best-plain-rgb": ("`best`, plain RGB distances instead of perceptual weights", ("--plain-rgb",)),
    "best-no-search": ("`best`, the diffusion alone, no direct binary search", ("--passes", "0")),
    "best-no-pair-moves": ("`best`, no pair references: every pixel a palette word", ("--no-pair-moves",)),
    "best-no-swaps": ("`best`, no random swaps of the pair table's entries", ("--swaps", "0")),
    "best-sharpness": ("`best`, each pixel's own RGB error weighing 0.125 instead of 0.58", ("--sharpness", "0.125")),
    "best-no-cielab": ("`best`, no CIELAB error", ("--perceptual", "0")),
    "best-no-flat": ("`best`, no extra weight on flat areas", ("--flat", "0")),
    "best-no-flat-chroma": ("`best`, flat areas' extra weight on luma alone", ("--flat-chroma", "0")),
    "best-blur-weight-1": ("`best`, the blur's weight 1 instead of 1.8", ("--blur-weight", "1")),
    "best-no-refit": ("`best`, the search without the words' refit", ("--no-refit",)),
    "best-one-pass": ("`best`, one pass of the search instead of 3", ("--passes", "1")),
    "best-undithered": ("`best`, dither level 0 (nearest colours)", ("--no-dither",)),
    "best-full": ("`best`, dither level 1 (full)", ("--dither", "1")),
}


def side_by_side(work, names, peer, path):
    """One row per photograph: the area average (what the others aim at,
    without a palette), bmp2pcp, best and the best peer, each
    enlarged three times with nearest-neighbour scaling and labelled."""
    columns = [("area average", "reference"), ("bmp2pcp", "bmp2pcp"), ("best", "best"), (peer, peer)]
    tiles = []
    for name in names:
        for title, label in columns:
            tiles += ["-label", f"{name}: {title}", shown_path(work, name, label)]
    run(["montage", "-font", "DejaVu-Sans", "-pointsize", "14", *tiles, "-filter", "point", "-resize", "300%",
         "-tile", f"{len(columns)}x", "-geometry", "+4+4", "-background", "white", path])
    print(f"side by side: columns area average, bmp2pcp, best, {peer}; written to {path}", file=sys.stderr)


if __name__ == "__main__":
    main()
