"""Pixels in numpy arrays encode to pcpconvert's bytes for the same pixels, whatever their layout in memory."""

import numpy
import pytest

import paircoded
from conftest import SAMPLES, bmp_pixels

COFFEE_BMP = SAMPLES / "coffee.bmp"  # 600 x 400: 3:2, so crop and pad have work to do

# Each option by pcpconvert's names, and each value that maps to a number of
# the C interface at least once.
OPTION_CASES = [
    {},
    {"palette": "reference", "fit": "stretch"},
    {"palette": "reference", "fit": "crop", "gravity": "east"},
    {"fit": "pad", "background": "white"},
    {"fit": "pad", "background": "#12ab34", "gravity": "south"},
    {"fit": "pad", "background": (200, 10, 99), "gravity": "northwest"},
    {"dither": "none"},
    {"dither": "full", "fit": "stretch"},
    {"dither": 60},
] + [{"fit": fit, "gravity": gravity} for fit in ("crop", "pad")  # the 3:2 picture: crop moves north and south
        for gravity in ("centre", "center", "north", "northeast", "east", "southeast", "south", "southwest", "west",
                        "northwest")] + [
    {"fit": "pad", "background": colour} for colour in ("black", "grey", "gray", "red", "green", "blue", "yellow",
                                                        "cyan", "magenta")]


@pytest.fixture(scope="module")
def coffee():
    return bmp_pixels(COFFEE_BMP)


@pytest.mark.parametrize("options", OPTION_CASES, ids=lambda options: ",".join(f"{k}={v}" for k, v in options.items())
                         or "defaults")
def test_options_give_pcpconvert_bytes(coffee, pcpconvert, options):
    assert paircoded.encode(coffee, **options) == pcpconvert(COFFEE_BMP, **options)


def test_reference_stretch_is_bmp2pcp_recording(coffee):
    recorded = (SAMPLES.parent / "tests" / "data" / "coffee.pcp").read_bytes()
    assert paircoded.encode(coffee, palette="reference", fit="stretch") == recorded


def _embedded(picture, extra_channels=0, margin=(7, 13), fill=None):
    """A larger array with `picture` inside it (its pixels `extra_channels` wider), and the slice that is the picture."""
    height, width, channels = picture.shape
    rows, columns = margin
    rng = numpy.random.default_rng(5)
    dtype = picture.dtype
    big = rng.integers(0, numpy.iinfo(dtype).max, (height + 2 * rows + 1, width + 2 * columns + 3,
                                                   channels + extra_channels), dtype=dtype)
    if fill is not None:
        big[...] = fill
    big[rows:rows + height, columns:columns + width, :channels] = picture
    return big[rows:rows + height, columns:columns + width, :channels]


def test_layouts_in_memory(coffee, pcpconvert):
    expected = pcpconvert(COFFEE_BMP)
    sliced = _embedded(coffee)  # rows further apart than a row's pixels take
    assert not sliced.flags.c_contiguous
    padded = _embedded(coffee, extra_channels=1)  # pixels further apart than their channels take
    wide = numpy.repeat(coffee, 2, axis=1)[:, ::2]  # every other pixel of a wider row
    flipped = numpy.ascontiguousarray(coffee[::-1, ::-1])[::-1, ::-1]  # negative strides
    fortran = numpy.asfortranarray(coffee)
    for layout in (sliced, padded, wide, flipped, fortran, coffee.copy(order="C")):
        assert numpy.array_equal(layout, coffee)
        assert paircoded.encode(layout) == expected
    # Every row the same row (a stride of 0): read from a copy.
    row = coffee[200]
    assert paircoded.encode(numpy.broadcast_to(row, coffee.shape)) == paircoded.encode(
        numpy.ascontiguousarray(numpy.broadcast_to(row, coffee.shape)))
    readonly = coffee.copy()
    readonly.setflags(write=False)
    assert paircoded.encode(readonly) == expected


def test_a_slice_is_read_in_place_and_only_inside_it(coffee):
    # Around the slice, values no picture in the test has: were any read,
    # the file would change.
    expected = paircoded.encode(coffee, fit="stretch")
    for fill in (0, 255):
        sliced = _embedded(coffee, fill=fill)
        assert sliced.base is not None and paircoded.encode(sliced, fit="stretch") == expected


def test_grey_is_three_equal_channels(coffee):
    grey = coffee[:, :, 1].copy()
    rgb = numpy.stack([grey] * 3, axis=2)
    expected = paircoded.encode(rgb)
    assert paircoded.encode(grey) == expected
    assert paircoded.encode(grey[:, :, numpy.newaxis]) == expected
    assert paircoded.encode(_embedded(grey[:, :, numpy.newaxis])[:, :, 0]) == expected


@pytest.mark.parametrize("array, message", [
    (numpy.zeros((50, 100, 3), dtype=numpy.float32), "uint8 or uint16"),
    (numpy.zeros((50, 100, 3), dtype=numpy.int16), "uint8 or uint16"),
    (numpy.zeros((50, 100, 3), dtype=bool), "uint8 or uint16"),
    (numpy.zeros((50, 100, 5), dtype=numpy.uint8), "shape (50, 100, 5)"),
    (numpy.zeros((2, 50, 100, 3), dtype=numpy.uint8), "shape (2, 50, 100, 3)"),
    (numpy.zeros(300, dtype=numpy.uint8), "shape (300,)"),
    (numpy.zeros((0, 100, 3), dtype=numpy.uint8), ""),
    (numpy.zeros((50, 0, 3), dtype=numpy.uint8), ""),
])
def test_arrays_refused(array, message):
    with pytest.raises(paircoded.Error) as caught:
        paircoded.encode(array)
    assert caught.value.code == paircoded.ErrorCode.ARGUMENT and message in str(caught.value)


def test_extreme_shapes_encode():
    rng = numpy.random.default_rng(11)
    for shape in ((1, 1, 3), (1, 5000, 3), (5000, 1, 3), (3, 2, 3), (51, 101, 3)):
        data = paircoded.encode(rng.integers(0, 256, shape, dtype=numpy.uint8))
        assert paircoded.decode(data).shape == (50, 100, 3)


def test_threads_encode_side_by_side_to_the_same_bytes(coffee):
    # The library shares no state between calls, and ctypes lets go of the
    # interpreter lock during each: threads run the encoder at once.
    from concurrent.futures import ThreadPoolExecutor
    pictures = [numpy.roll(coffee, shift, axis=1) for shift in range(0, 600, 75)]
    options = [{"fit": fit, "dither": dither} for fit in ("crop", "pad") for dither in (0, 25, 100)]
    jobs = [(picture, option) for picture in pictures for option in options]
    expected = [paircoded.encode(picture, **option) for picture, option in jobs]
    with ThreadPoolExecutor(4) as pool:
        assert list(pool.map(lambda job: paircoded.encode(job[0], **job[1]), jobs)) == expected
