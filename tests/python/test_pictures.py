"""Picture files of every format, and pixels of every layout, encode to pcpconvert's bytes."""

import io
import struct
import zlib

import numpy
import pytest
from PIL import Image

import paircoded
from paircoded import ErrorCode
from conftest import DATA, SAMPLES

OPTIONS = [{}, {"fit": "pad", "background": "white", "gravity": "west"}, {"palette": "reference", "fit": "stretch"},
           {"dither": "none", "fit": "crop", "gravity": "south"}]


def png(pixels):
    """A PNG file of an H x W (grey), x 2 (grey, alpha), x 3 (RGB) or x 4 (RGBA) array of uint8 or uint16."""
    if pixels.ndim == 2:
        pixels = pixels[:, :, numpy.newaxis]
    height, width, channels = pixels.shape
    depth = pixels.dtype.itemsize * 8
    colour_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    rows = pixels.astype(">u2" if depth == 16 else numpy.uint8).reshape(height, -1)
    raw = b"".join(b"\0" + row.tobytes() for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def layout(channels, dtype, height=150, width=260):
    """Smooth colour with a band of every alpha, in the given layout."""
    top = numpy.iinfo(dtype).max
    y, x = numpy.mgrid[0:height, 0:width]
    planes = [x * top // (width - 1), y * top // (height - 1), (x + y) * top // (width + height - 2),
              (x * 7 + y * 3) % (top + 1)]
    if channels in (1, 2):
        planes = [planes[0], planes[3]]
    return numpy.stack(planes[:channels], axis=2).astype(dtype)


@pytest.fixture(scope="module")
def pictures(tmp_path_factory):
    """The samples, and the astronaut in each format and kind that Pillow writes."""
    folder = tmp_path_factory.mktemp("formats")
    paths = [SAMPLES / "coffee.jpg", SAMPLES / "coffee.bmp", DATA / "quadrants.jpg"]
    with Image.open(SAMPLES / "astronaut.bmp") as astronaut:
        astronaut = astronaut.convert("RGB")
    alpha = Image.linear_gradient("L").resize(astronaut.size)
    kinds = {
        "rgb.png": astronaut, "grey.png": astronaut.convert("L"), "rgba.png": astronaut.copy(),
        "grey-alpha.png": astronaut.convert("LA"), "palette.png": astronaut.quantize(64), "picture.gif": astronaut,
        "picture.tif": astronaut, "picture.webp": astronaut, "small.jpg": astronaut.resize((64, 40)),
    }
    kinds["rgba.png"].putalpha(alpha)
    kinds["grey-alpha.png"].putalpha(alpha)
    transparent = astronaut.quantize(64)
    transparent.info["transparency"] = 3
    kinds["palette-transparent.png"] = transparent
    for name, image in kinds.items():
        options = {"lossless": True} if name.endswith(".webp") else {}
        if name == "palette-transparent.png":
            options["transparency"] = 3
        image.save(folder / name, **options)
        paths.append(folder / name)
    for name, pixels in (("grey16.png", layout(1, numpy.uint16)), ("rgb16.png", layout(3, numpy.uint16)),
                         ("rgba16.png", layout(4, numpy.uint16))):
        (folder / name).write_bytes(png(pixels))
        paths.append(folder / name)
    return paths


def test_files_and_their_bytes_give_pcpconvert_bytes(pictures, pcpconvert):
    for path in pictures:
        data = path.read_bytes()
        for options in OPTIONS:
            expected = pcpconvert(path, **options)
            assert paircoded.encode(path, **options) == expected, (path.name, options)
            assert paircoded.encode(str(path), **options) == expected, (path.name, options)
            assert paircoded.encode(data, **options) == expected, (path.name, options)
        assert paircoded.encode(memoryview(bytearray(data))) == paircoded.encode(path)
        with open(path, "rb") as file:
            assert paircoded.encode(file) == paircoded.encode(io.BytesIO(data)) == pcpconvert(path)


LAYOUTS = [(channels, dtype) for channels in (1, 2, 3, 4) for dtype in (numpy.uint8, numpy.uint16)]


@pytest.mark.parametrize("channels, dtype", LAYOUTS, ids=[f"{c}x{numpy.dtype(d).name}" for c, d in LAYOUTS])
def test_each_pixel_layout_gives_pcpconvert_bytes_for_its_png(channels, dtype, pcpconvert, tmp_path):
    # Alpha over white and 16 bits narrowed as pcpconvert does for a PNG of
    # the same pixels; in any layout in memory and either byte order.
    pixels = layout(channels, dtype)
    (tmp_path / "layout.png").write_bytes(png(pixels))
    arrays = [pixels, pixels.astype(pixels.dtype.newbyteorder(">" if pixels.dtype.byteorder != ">" else "<")),
              numpy.pad(pixels, ((3, 4), (5, 6), (0, 0)))[3:-4, 5:-6], numpy.ascontiguousarray(pixels[::-1])[::-1]]
    if channels == 1:
        arrays.append(pixels[:, :, 0])
    for options in OPTIONS:
        expected = pcpconvert(tmp_path / "layout.png", **options)
        for array in arrays:
            assert paircoded.encode(array, **options) == expected, (array.dtype.str, array.strides, options)


def test_pillow_images_decoded_without_loss_give_pcpconvert_bytes(pictures, pcpconvert):
    # Pillow narrows 16-bit colour PNGs itself, and decodes JPEGs its own
    # way: those are the documented exceptions.
    lossless = [path for path in pictures if path.suffix in (".png", ".bmp", ".gif", ".tif", ".webp")
                and path.name not in ("rgb16.png", "rgba16.png")]
    assert len(lossless) >= 8
    for path in lossless:
        with Image.open(path) as image:
            for options in OPTIONS[:2]:
                assert paircoded.encode(image, **options) == pcpconvert(path, **options), (path.name, image.mode)


def test_the_pillow_plugin_saves_every_mode_as_pcpconvert_converts_the_file(pictures, pcpconvert, tmp_path):
    import paircoded.pillow  # noqa: F401  registers the plugin
    for path in pictures:
        if path.suffix != ".png" or path.name in ("rgb16.png", "rgba16.png"):
            continue
        with Image.open(path) as image:
            image.save(tmp_path / "saved.pcp", fit="pad")
        assert (tmp_path / "saved.pcp").read_bytes() == pcpconvert(path, fit="pad"), path.name


@pytest.mark.parametrize("make, code", [
    (lambda folder: b"not a picture of any format" * 20, ErrorCode.FORMAT),
    (lambda folder: (SAMPLES / "coffee.jpg").read_bytes()[:2000], None),
    (lambda folder: png(layout(3, numpy.uint8))[:100], None),
    (lambda folder: (SAMPLES / "coffee.bmp").read_bytes()[:54], None),
    (lambda folder: folder / "missing.png", ErrorCode.READ),
    (lambda folder: folder, ErrorCode.READ),
    (lambda folder: b"", ErrorCode.ARGUMENT),
])
def test_files_refused(make, code, tmp_path):
    with pytest.raises(paircoded.Error) as caught:
        paircoded.encode(make(tmp_path))
    error = caught.value
    assert error.message
    if code is not None:
        assert error.code == code, repr(error)
    else:
        assert error.code not in (ErrorCode.ARGUMENT, ErrorCode.INTERNAL), repr(error)


def test_the_pixel_limit(tmp_path):
    path = SAMPLES / "coffee.jpg"  # 600 x 400
    assert paircoded.encode(path, max_pixels=600 * 400) == paircoded.encode(path)
    for picture in (path, path.read_bytes()):
        with pytest.raises(paircoded.Error) as caught:
            paircoded.encode(picture, max_pixels=600 * 400 - 1)
        assert caught.value.code == ErrorCode.TOO_LARGE, repr(caught.value)


def test_random_picture_files_never_crash():
    rng = numpy.random.default_rng(29)
    small = Image.fromarray(layout(3, numpy.uint8, 40, 64))
    seeds = []
    for kind, options in (("PNG", {}), ("JPEG", {}), ("GIF", {}), ("BMP", {}), ("TIFF", {}), ("WEBP", {})):
        buffer = io.BytesIO()
        small.save(buffer, kind, **options)
        seeds.append(buffer.getvalue())
    outcomes = {"encoded": 0, "refused": 0}
    for trial in range(300):
        data = bytearray(seeds[trial % len(seeds)])
        for _ in range(int(rng.integers(1, 6))):
            data[int(rng.integers(0, len(data)))] = int(rng.integers(0, 256))
        if trial % 4 == 0:
            data = data[:int(rng.integers(1, len(data)))]
        try:
            assert paircoded.decode(paircoded.encode(bytes(data))).shape == (50, 100, 3)
            outcomes["encoded"] += 1
        except paircoded.Error as error:
            assert error.code != ErrorCode.INTERNAL and error.message, repr(error)
            outcomes["refused"] += 1
    assert outcomes["encoded"] > 0 and outcomes["refused"] > 0, outcomes


def test_pillow_16_bit_grey_in_both_its_modes(pcpconvert, tmp_path):
    pixels = layout(1, numpy.uint16)[:, :, 0]
    (tmp_path / "grey16.png").write_bytes(png(pixels))
    expected = pcpconvert(tmp_path / "grey16.png")
    with Image.open(tmp_path / "grey16.png") as opened:  # mode I (32-bit integers), as Pillow opens it
        images = [opened.copy(), Image.fromarray(pixels)]  # and I;16
    assert {image.mode for image in images} >= {"I;16"}
    for image in images:
        assert paircoded.encode(image) == expected, image.mode
    with pytest.raises(paircoded.Error) as caught:
        paircoded.encode(Image.fromarray(numpy.full((4, 4), 70000, dtype=numpy.int32)))
    assert caught.value.code == ErrorCode.ARGUMENT and "65535" in str(caught.value)
