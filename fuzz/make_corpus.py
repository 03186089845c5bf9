#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/ from the bundled samples and
small hand-made files. Deterministic: running it again gives the same bytes.
The pair-coded seeds are conversions made by bmp2pcp, so pass its path:

    python3 fuzz/make_corpus.py build/bmp2pcp
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def read_bmp(path):
    """Pixels of a bottom-up 24-bit BMP as rows of (r, g, b), top row first."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (3 * width + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        rows.append([(data[start + 3 * x + 2], data[start + 3 * x + 1], data[start + 3 * x])
                     for x in range(width)])
    return rows


def shrink(rows, width, height):
    """Box-filtered reduction to width x height."""
    src_h, src_w = len(rows), len(rows[0])
    out = []
    for y in range(height):
        y0, y1 = y * src_h // height, max((y + 1) * src_h // height, y * src_h // height + 1)
        line = []
        for x in range(width):
            x0, x1 = x * src_w // width, max((x + 1) * src_w // width, x * src_w // width + 1)
            total, n = [0, 0, 0], 0
            for yy in range(y0, y1):
                for xx in range(x0, x1):
                    for c in range(3):
                        total[c] += rows[yy][xx][c]
                    n += 1
            line.append(tuple(t // n for t in total))
        out.append(line)
    return out


def bmp(rows, top_down=False, header_size=40, planes=1, bits=24, compression=0, data_offset=54,
        gap=b"", reserved=(0, 0), claim=None):
    height, width = len(rows), (len(rows[0]) if rows else 0)
    if claim is not None:
        width, height = claim
    stride = (3 * width + 3) // 4 * 4
    pixels = bytearray()
    for row in (rows if top_down else list(reversed(rows))):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = b"BM" + struct.pack("<IHHI", 54 + len(gap) + len(pixels), reserved[0], reserved[1], data_offset)
    header += struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, planes, bits,
                          compression, len(pixels), 2835, 2835, 0, 0)
    return header + gap + bytes(pixels)


def pcx(planes_rows, bits_per_plane=8, encoding=1, bytes_per_line=None, palette=None, version=5):
    """planes_rows: rows, each a list of plane byte strings."""
    height = len(planes_rows)
    planes = len(planes_rows[0])
    width = len(planes_rows[0][0])
    bpl = bytes_per_line or width
    header = bytearray(128)
    header[0], header[1], header[2], header[3] = 10, version, encoding, bits_per_plane
    struct.pack_into("<HHHHHH", header, 4, 0, 0, width - 1, height - 1, 72, 72)
    header[65] = planes
    struct.pack_into("<HH", header, 66, bpl, 1)
    body = bytearray()
    for row in planes_rows:
        line = b"".join(p + bytes(bpl - width) for p in row)
        if encoding == 0:
            body += line
            continue
        i = 0
        while i < len(line):
            value, count = line[i], 1
            while i + count < len(line) and line[i + count] == value and count < 63:
                count += 1
            if count > 1 or value >= 0xC0:
                body.append(0xC0 | count)
            body.append(value)
            i += count
    tail = b"\x0c" + bytes(palette) if palette is not None else b""
    return bytes(header) + bytes(body) + tail


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def bmp_seeds(coffee, astronaut):
    small_coffee = shrink(coffee, 48, 32)
    write("bmp_conversion", "coffee-48x32.bmp", bmp(small_coffee))
    write("bmp_conversion", "astronaut-40x40.bmp", bmp(shrink(astronaut, 40, 40)))
    tiny = shrink(coffee, 24, 16)
    write("bmp_conversion", "coffee-24x16-top-down.bmp", bmp(tiny, top_down=True))
    write("bmp_conversion", "coffee-24x16-other-target.bmp", bmp(tiny, reserved=(37, 11)))
    # The last reserved byte stretches the file by 4 KiB blocks of its own
    # pixel bytes: past the reader's 64 KiB block, with skips to seek.
    write("bmp_conversion", "coffee-stretched-300x200.bmp",
          bmp(tiny, reserved=(90, 33 | 50 << 8), claim=(300, 200))[:54 + 1152])
    write("bmp_conversion", "coffee-stretched-gap.bmp",
          bmp(tiny, reserved=(0, 20 << 8), data_offset=54 + 70000))
    write("bmp_conversion", "coffee-24x16-cut.bmp", bmp(tiny)[:54 + 700])
    write("bmp_conversion", "coffee-24x16-gap.bmp", bmp(tiny, data_offset=70, gap=bytes(range(16))))
    write("bmp_conversion", "one-pixel.bmp", bmp([[(12, 34, 56)]]))
    write("bmp_conversion", "three-by-two.bmp", bmp([[(1, 2, 3), (4, 5, 6), (7, 8, 9)],
                                                      [(10, 11, 12), (13, 14, 15), (16, 17, 18)]]))
    white = [[(255, 255, 255) if (x + y) % 5 else (254, 254, 254) for x in range(20)] for y in range(10)]
    write("bmp_conversion", "key-colour.bmp", bmp(white, header_size=296))
    write("bmp_conversion", "offset-inside-headers.bmp", bmp(shrink(coffee, 7, 5), data_offset=0))
    write("bmp_conversion", "headers-only.bmp", bmp([], claim=(100, 50)))
    write("bmp_conversion", "huge-claim.bmp", bmp([], claim=(16384, 16384)))
    write("bmp_conversion", "8-bit.bmp", bmp([[(1, 2, 3)]], bits=8))
    write("bmp_conversion", "compressed.bmp", bmp([[(1, 2, 3)]], compression=1))


def best_method_hash(data):
    """The best method's target's hash of an input, which sets how far the
    input goes: as tests/fuzzing/best_method_target.cpp computes it."""
    h = 2166136261
    for byte in data:
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    return h ^ h >> 16


def best_method_at(data, depth, route=0):
    """The input with the first two bytes added that take it to `depth`:
    "method" (the method without its search: a hash divisible by 8) or
    "search" (by 512; `route` the next bit: 0 rows in batches, 1 a BMP)."""
    for suffix in range(65536):
        candidate = data + bytes((suffix & 255, suffix >> 8))
        h = best_method_hash(candidate)
        if depth == "search" and h % 512 == 0 and h // 512 % 2 == route:
            return candidate
        if depth == "method" and h % 8 == 0 and h % 512 != 0:
            return candidate
    raise ValueError("no suffix takes the input to " + depth)


def best_method_seeds(coffee):
    """The best method's target: 0 and a small BMP, or 1 and a picture's
    size, options and pixels. Most inputs go only as far as the front door's
    verdicts; some seeds are made to go further, bytes added to their ends
    (a BMP ignores what follows its pixels, a picture repeats them)."""
    tiny = shrink(coffee, 24, 16)
    write("best_method", "bmp-coffee-24x16", b"\0" + bmp(tiny))
    write("best_method", "bmp-top-down", b"\0" + bmp(shrink(coffee, 9, 7), top_down=True))
    write("best_method", "bmp-cut", b"\0" + bmp(tiny)[:54 + 300])
    write("best_method", "bmp-8-bit", b"\0" + bmp([[(1, 2, 3)]], bits=8))
    write("best_method", "bmp-white", b"\0" + bmp([[(255, 255, 255)] * 5] * 3))
    small = [channel for row in shrink(coffee, 40, 30) for pixel in row for channel in pixel]
    for name, fit, dither in (("stretch", 0, 25), ("crop-east", 1 + 3 * 3, 0), ("pad-north", 2 + 3 * 1, 100)):
        write("best_method", "picture-" + name, bytes((1, 39, 29, fit, dither)) + bytes(small))
    write("best_method", "picture-one-pixel", bytes((1, 0, 0, 0, 25, 200, 10, 10)))
    write("best_method", "picture-key-colour", bytes((1, 7, 3, 0, 50)) + bytes([255, 255, 255, 10, 20, 30] * 40))
    write("best_method", "picture-dither-beyond-100", bytes((1, 9, 5, 2, 127)) + bytes(small[:60]))
    write("best_method", "method-bmp-coffee-24x16", best_method_at(b"\0" + bmp(tiny), "method"))
    write("best_method", "method-bmp-top-down", best_method_at(b"\0" + bmp(shrink(coffee, 9, 7), top_down=True), "method"))
    write("best_method", "method-bmp-white", best_method_at(b"\0" + bmp([[(255, 255, 255)] * 5] * 3), "method"))
    for name, fit, dither in (("stretch", 0, 25), ("crop-east", 1 + 3 * 3, 0), ("pad-north", 2 + 3 * 1, 100)):
        write("best_method", "method-picture-" + name, best_method_at(bytes((1, 39, 29, fit, dither)) + bytes(small), "method"))
    write("best_method", "search-bmp-coffee-24x16", best_method_at(b"\0" + bmp(tiny), "search"))
    write("best_method", "search-picture-pad-north-rows",
          best_method_at(bytes((1, 39, 29, 2 + 3 * 1, 100)) + bytes(small), "search", 0))
    write("best_method", "search-picture-crop-east-bmp",
          best_method_at(bytes((1, 39, 29, 1 + 3 * 3, 3)) + bytes(small), "search", 1))
    write("best_method", "search-picture-key-colour-bmp",
          best_method_at(bytes((1, 7, 3, 0, 50)) + bytes([255, 255, 255, 10, 20, 30] * 40), "search", 1))


def pcx_seeds(coffee):
    small = shrink(coffee, 32, 20)
    rgb_rows = [[bytes(p[c] for p in row) for c in range(3)] for row in small]
    write("pcx_load", "coffee-3-planes.pcx", pcx(rgb_rows))
    alpha_rows = [planes + [bytes((x * 8) % 256 for x in range(32))] for planes in rgb_rows]
    write("pcx_load", "coffee-4-planes.pcx", pcx(alpha_rows))
    gray = [[bytes((r * 3 + g * 6 + b) // 10 // 4 for r, g, b in row)] for row in small]
    palette = bytes(v for i in range(256) for v in (i * 4 % 256, i * 4 % 256, i * 4 % 256))
    write("pcx_load", "coffee-indexed.pcx", pcx(gray, palette=palette))
    write("pcx_load", "raw-encoding.pcx", pcx([[bytes((1, 2, 3, 200, 255))]] * 3, encoding=0))
    write("pcx_load", "odd-bytes-per-line.pcx", pcx([[bytes((9, 9, 9, 9, 0xC5))]] * 4, bytes_per_line=7))
    write("pcx_load", "runs.pcx", pcx([[bytes([7] * 70 + [0xC1] * 3)]] * 2, palette=palette))
    write("pcx_load", "one-bit-planes.pcx", pcx([[bytes((0xAA,)), bytes((0x55,))]], bits_per_plane=1))
    write("pcx_load", "cut.pcx", pcx(rgb_rows)[:600])


def picture_seeds(converter, coffee):
    for name in ("coffee", "astronaut"):
        write("picture_decoder", name, open(os.path.join(ROOT, "tests", "data", name + ".pcp"), "rb").read())
    with tempfile.TemporaryDirectory() as scratch:
        for name, rows in (("stripes", [[(255 * (x // 10 % 2), 40, 200) for x in range(100)] for _ in range(50)]),
                           ("checker", [[(250, 10, 10) if (x + y) % 2 else (10, 10, 250) for x in range(100)]
                                        for y in range(50)])):
            source = os.path.join(scratch, name + ".bmp")
            target = os.path.join(scratch, name + ".pcp")
            open(source, "wb").write(bmp(rows))
            subprocess.run([converter, source, target], check=True)
            write("picture_decoder", name, open(target, "rb").read())
    # A 6 x 2 stream; its last two bytes make the second decoding 6 x 2.
    palette = b"".join(struct.pack("<H", 0x0421 + i * 37) for i in range(64))
    pairs = bytearray(256)
    struct.pack_into("<HHHH", pairs, 0, 0x0421 + 9 * 37, 0x0421 + 12 * 37, 0x0421 + 3 * 37, 0x0421 + 12 * 37)
    write("picture_decoder", "six-by-two",
          palette + bytes(pairs) + bytes((4, 0, 2, 0)) + bytes((0xC5, 0x00, 0x81, 0x09, 0x80, 0x45, 0x01, 0x05)))


def image_operation_seeds():
    rng = random.Random(8)
    for n in range(4):
        write("image_operations", "random-%d" % n, bytes(rng.randrange(256) for _ in range(700 + 300 * n)))
    # A 12 x 10 picture with a light frame, then each operation once.
    picture = bytearray((12, 10))
    for y in range(10):
        for x in range(12):
            edge = x in (0, 11) or y in (0, 9)
            picture += bytes((255, 255, 255, 0)) if edge else bytes((x * 20, y * 25, 90, 0))
    other = bytearray((12, 10)) + bytes(rng.randrange(256) for _ in range(480))
    operations = bytes((6, 200, 77, 2, 3, 3, 40, 1, 50, 4, 0, 5, 1, 255, 255, 255, 255, 2, 0, 0, 0, 7, 1, 9, 8, 3,
                        255, 255, 255, 0, 5, 0x1E, 9, 1, 10, 1, 40, 0, 1, 0, 2, 1, 0, 3, 4, 11, 30)) + \
        bytes(rng.randrange(256) for _ in range(40))
    write("image_operations", "framed", bytes(picture + other + operations))


def paircode_seeds():
    rng = random.Random(5)

    def seed(width, height, pattern, mode=0):
        return struct.pack("<BBB", width - 1, height - 1, mode) + bytes(pattern)

    write("paircode_roundtrip", "one-pixel", seed(1, 1, [3]))
    write("paircode_roundtrip", "six-by-two", seed(6, 2, [5, 5, 5, 3, 12, 9, 12, 9, 5, 5, 7, 7]))
    for n, colours in enumerate((2, 5, 30)):
        pattern = []
        while len(pattern) < 400:
            pattern += [rng.randrange(colours)] * rng.choice((1, 1, 1, 2, 3, 40))
        write("paircode_roundtrip", "picture-%d-colours" % colours, seed(100, 50, pattern))
    write("paircode_roundtrip", "alternating", seed(217, 3, [1, 2] * 50))
    write("paircode_roundtrip", "above-the-limit", seed(256, 200, [1, 2, 3], mode=0xFE))
    write("paircode_roundtrip", "out-of-range", seed(10, 10, [1, 2, 3], mode=0xFF))


def picture_decoding_seeds():
    """Small PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC and AVIF files of every
    kind the decoders take, made by ImageMagick, cwebp, img2webp, libjpeg's
    tools, tiffcp and heif-enc from a shrunk sample (no time stamps, so the
    bytes come out the same every run), and run-length coded BMP files made
    here."""
    coffee = os.path.join(ROOT, "samples", "coffee.bmp")
    plain = "-strip -define png:exclude-chunks=date,time"
    alpha = "-alpha set -channel A -fx i/w +channel"
    recipes = {
        "rgb.png": "convert SRC -resize 24x16! %s png24:OUT" % plain,
        "rgba-16.png": "convert SRC -resize 24x16! %s -depth 16 %s png64:OUT" % (alpha, plain),
        "grey-1.png": "convert SRC -resize 24x16! -monochrome %s -define png:bit-depth=1 PNG:OUT" % plain,
        "palette-transparent.png": "convert SRC -resize 24x16! %s -colors 20 %s png8:OUT" % (alpha, plain),
        "interlaced.png": "convert SRC -resize 24x16! -interlace PNG %s png24:OUT" % plain,
        "baseline.jpg": "convert SRC -resize 24x16! -strip jpg:OUT",
        "progressive.jpg": "convert SRC -resize 24x16! -strip -interlace JPEG jpg:OUT",
        "grey.jpg": "convert SRC -resize 24x16! -strip -colorspace Gray jpg:OUT",
        "cmyk.jpg": "convert SRC -resize 24x16! -strip -colorspace CMYK jpg:OUT",
        "arithmetic-restart.jpg": "convert SRC -resize 24x16! ppm:- | cjpeg -arithmetic -restart 1 > OUT",
        "lossless.webp": "convert SRC -resize 24x16! %s png24:OUT.png && cwebp -quiet -lossless OUT.png -o OUT"
                         % plain,
        "lossy-alpha.webp": "convert SRC -resize 24x16! %s %s png32:OUT.png && cwebp -quiet OUT.png -o OUT"
                            % (alpha, plain),
        "animated.webp": "convert SRC -resize 24x16! %s png24:OUT.1.png && convert OUT.1.png -negate %s "
                         "png24:OUT.2.png && img2webp -lossless OUT.1.png OUT.2.png -o OUT" % (plain, plain),
        "plain.gif": "convert SRC -resize 24x16! -colors 30 gif:OUT",
        "interlaced.gif": "convert SRC -resize 24x16! -colors 30 -interlace GIF gif:OUT",
        "transparent-framed.gif": "convert SRC -resize 24x16! %s -channel A -threshold 50%% +channel -colors 30 "
                                  "-set page 40x30+3+2 gif:OUT" % alpha,
        "os2-palette.bmp": "convert SRC -resize 24x16! -colors 16 BMP2:OUT",
        "palette-4.bmp": "convert SRC -resize 24x16! -colors 16 -type palette BMP3:OUT",
        "run-length-8.bmp": "convert SRC -resize 24x16! -type palette BMP3:OUT",
        "alpha-32.bmp": "convert SRC -resize 24x16! %s BMP:OUT" % alpha,
        "alpha-40.bmp": "convert SRC -resize 24x16! %s -define bmp3:alpha=true BMP3:OUT" % alpha,
        "argb4444.bmp": "convert SRC -resize 24x16! %s -define bmp:subtype=ARGB4444 BMP:OUT" % alpha,
        "rgb565.bmp": "convert SRC -resize 24x16! -define bmp:subtype=RGB565 BMP:OUT",
        "lzw.tif": "convert SRC -resize 24x16! -strip -compress LZW tiff:OUT",
        "cmyk-16.tif": "convert SRC -resize 24x16! -strip -colorspace CMYK -depth 16 tiff:OUT",
        "palette.tif": "convert SRC -resize 24x16! -strip -type palette tiff:OUT",
        "associated-alpha.tif": "convert SRC -resize 24x16! -strip %s -define tiff:alpha=associated tiff:OUT"
                                % alpha,
        "group4.tif": "convert SRC -resize 24x16! -strip -monochrome -compress Group4 tiff:OUT",
        "jpeg.tif": "convert SRC -resize 24x16! -strip -compress JPEG tiff:OUT",
        "turned.tif": "convert SRC -resize 24x16! -strip -orient RightTop tiff:OUT",
        "planes-apart.tif": "convert SRC -resize 24x16! -strip -interlace plane tiff:OUT",
        "tiled.tif": "convert SRC -resize 24x16! -strip -depth 16 tiff:OUT.plain && tiffcp -t -w 16 -l 16 OUT.plain OUT",
        "plain.heic": "convert SRC -resize 24x16! %s png24:OUT.png && heif-enc -q 50 OUT.png -o OUT" % plain,
        "alpha.avif": "convert SRC -resize 24x16! %s %s png32:OUT.png && heif-enc -A -q 50 OUT.png -o OUT"
                      % (alpha, plain),
    }
    with tempfile.TemporaryDirectory() as scratch:
        for name, recipe in recipes.items():
            out = os.path.join(scratch, name)
            subprocess.run(recipe.replace("SRC", coffee).replace("OUT", out), shell=True, check=True)
            data = open(out, "rb").read()
            if name == "baseline.jpg":
                # An EXIF segment turning the picture a quarter clockwise.
                tiff = b"MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06" \
                       + bytes(6)
                segment = b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(tiff)) + b"Exif\x00\x00" + tiff
                write("picture_decoding", "turned.jpg", data[:2] + segment + data[2:])
            write("picture_decoding", name, data)
    # Run-length coded BMP files as ImageMagick does not write them: 4-bit
    # codes, a jump over pixels left unwritten, absolute runs, a top-down one.
    palette = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 40, 80, 120, 0])
    codes4 = bytes([3, 0x12, 0, 0, 0, 2, 1, 1, 0, 5, 0x31, 0x23, 0x10, 0, 0, 0, 4, 0x03, 0, 1])
    codes8 = bytes([2, 1, 0, 0, 0, 2, 1, 0, 0, 3, 2, 1, 3, 0, 0, 1])
    for name, bits, compression, height, codes in (("run-length-4.bmp", 4, 2, 4, codes4),
                                                   ("run-length-8-jumps.bmp", 8, 1, 3, codes8)):
        header = struct.pack("<IiiHHIIiiII", 40, 6, height, 1, bits, compression, len(codes), 2835, 2835, 4, 0)
        offset = 14 + len(header) + len(palette)
        write("picture_decoding", name,
              b"BM" + struct.pack("<IHHI", offset + len(codes), 0, 0, offset) + header + palette + codes)
    write("picture_decoding", "top-down.bmp", bmp([[(10 * x, 20 * y, 5 * x * y) for x in range(5)] for y in range(3)],
                                                  top_down=True))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def zero_png(width, height, depth, interlaced, extra=b"", data_size=None):
    """Grey pixels of 0; `data_size` cuts the pixel data short of a claimed size."""
    def row(pixels):
        return 1 + (pixels * depth + 7) // 8
    if data_size is None:
        passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
        data_size = 0
        for x0, y0, dx, dy in (passes if interlaced else [(0, 0, 1, 1)]):
            columns = max(0, (width - x0 + dx - 1) // dx)
            rows = max(0, (height - y0 + dy - 1) // dy)
            data_size += rows * row(columns) if columns else 0
    header = struct.pack(">IIBBBBB", width, height, depth, 0, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra
            + png_chunk(b"IDAT", zlib.compress(bytes(data_size), 9)) + png_chunk(b"IEND", b""))


def zero_gif(width, height, interlaced):
    """One frame of colour 0, its LZW codes as long as the code table allows."""
    codes, state = [], {"running": 258, "bits": 9}
    def put(code):
        codes.append((code, state["bits"]))
        if state["running"] < 4097:
            state["running"] += 1
            if state["running"] > (1 << state["bits"]) and state["bits"] < 12:
                state["bits"] += 1
    def clear():
        put(256)
        state["running"], state["bits"] = 258, 9
    left, run = width * height, 1
    clear()
    while left > 0:
        if 256 + run > 4095:
            clear()
            run = 1
        taken = min(run, left)
        put(0 if taken == 1 else 256 + taken)
        left -= taken
        run += 1
    put(257)
    value, used = 0, 0
    for code, bits in codes:
        value |= code << used
        used += bits
    data = value.to_bytes((used + 7) // 8, "little")
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255])
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0x40 if interlaced else 0) + b"\x08"
            + blocks + b"\x00\x3b")


def progressive_jpeg(width, height, components, ac_scans, cut=None):
    """Mid grey: a DC scan, then identical AC scans of the first component
    that skip every block (whose count is a power of 2 up to 16384)."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    run_bits = min(blocks.bit_length() - 1, 14)
    out = b"\xff\xd8\xff\xdb\x00\x43\x00" + bytes([1] * 64)
    out += b"\xff\xc2" + struct.pack(">HBHHB", 8 + 3 * components, 8, height, width, components)
    out += b"".join(bytes([c, 0x11, 0]) for c in range(1, components + 1))
    out += b"\xff\xc4\x00\x26" + b"\x00\x01" + bytes(15) + b"\x00" + b"\x10\x01" + bytes(15) + bytes([run_bits << 4])
    out += b"\xff\xda" + struct.pack(">HB", 6 + 2 * components, components)
    out += b"".join(bytes([c, 0]) for c in range(1, components + 1)) + b"\x00\x00\x00"
    dc_bits = blocks * components
    dc = bytearray((dc_bits + 7) // 8)
    if dc_bits % 8:
        dc[-1] = (1 << (8 - dc_bits % 8)) - 1
    out += bytes(dc[:cut] if cut else dc)
    ac_bits = 1 + run_bits
    ac = bytearray((ac_bits + 7) // 8)
    if ac_bits % 8:
        ac[-1] = (1 << (8 - ac_bits % 8)) - 1
    for _ in range(ac_scans):
        out += b"\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00" + bytes(ac)
    return out + b"\xff\xd9"


def lossless_webp_chunk(width, height):
    """A VP8L chunk whose prefix codes are each of one symbol: no bits a pixel."""
    bits = [(width - 1, 14), (height - 1, 14), (0, 4), (0, 3)]
    for code in range(5):
        bits += [(1, 1), (0, 1)] + ([(1, 1), (255, 8)] if code == 3 else [(0, 1), (0, 1)])
    value, used = 0, 0
    for field, size in bits:
        value |= field << used
        used += size
    data = b"\x2f" + value.to_bytes((used + 7) // 8, "little")
    return b"VP8L" + struct.pack("<I", len(data)) + data + (b"\x00" if len(data) % 2 else b"")


def riff(body):
    return b"RIFF" + struct.pack("<I", len(body)) + body


def animated_webp(width, height):
    """A canvas of `width` x `height` with one frame of one pixel."""
    frame = bytes(12) + (100).to_bytes(3, "little") + b"\x00" + lossless_webp_chunk(1, 1)
    return riff(b"WEBPVP8X" + struct.pack("<I", 10) + b"\x02\x00\x00\x00" + (width - 1).to_bytes(3, "little")
                + (height - 1).to_bytes(3, "little") + b"ANIM" + struct.pack("<I", 6) + b"\xff\xff\xff\xff\x00\x00"
                + b"ANMF" + struct.pack("<I", len(frame)) + frame)


def hostile_decoding_seeds():
    """Small variants of files that claim costly pictures: text chunks that
    inflate a thousandfold, canvases and frames of extreme sizes, progressive
    JPEGs of too many scans or too many coefficients."""
    text = png_chunk(b"zTXt", b"Comment\x00\x00" + zlib.compress(b"a" * 100000, 9))
    write("picture_decoding", "text-chunks.png", zero_png(8, 8, 8, False, extra=text * 3))
    write("picture_decoding", "interlaced-1-bit.png", zero_png(64, 32, 1, True))
    write("picture_decoding", "1000000-wide.png", zero_png(1000000, 8000, 1, False, data_size=4096))
    write("picture_decoding", "large-canvas.webp", animated_webp(16383, 8192))
    write("picture_decoding", "16384-squared.webp", riff(b"WEBP" + lossless_webp_chunk(16384, 16384)))
    write("picture_decoding", "interlaced-zero.gif", zero_gif(300, 200, True))
    write("picture_decoding", "many-scans.jpg", progressive_jpeg(128, 128, 1, 120))
    write("picture_decoding", "progressive-160-mp.jpg", progressive_jpeg(16000, 10000, 3, 0, cut=64))


def main():
    converter = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bmp2pcp")
    coffee = read_bmp(os.path.join(ROOT, "samples", "coffee.bmp"))
    astronaut = read_bmp(os.path.join(ROOT, "samples", "astronaut.bmp"))
    bmp_seeds(coffee, astronaut)
    best_method_seeds(coffee)
    pcx_seeds(coffee)
    picture_seeds(converter, coffee)
    image_operation_seeds()
    paircode_seeds()
    picture_decoding_seeds()
    hostile_decoding_seeds()


if __name__ == "__main__":
    main()
