"""Pair-coded pictures: 100 x 50 pixels in at most 64 colours, for text consoles.

    import paircoded
    data = paircoded.encode("photo.jpg", palette="best", fit="crop")
    paircoded.write("photo.pcp", data)
    pixels = paircoded.decode(data)          # numpy array, 50 x 100 x 3, uint8
    print(paircoded.preview(data), end="")   # the terminal preview

Every failure is a paircoded.Error (a ValueError) with the library's code,
the offset of a fault in an input's bytes and one sentence.
"""

import ctypes
import os

import numpy

from . import _pixels
from ._library import HEIGHT, MAX_FILE_SIZE, VERSION, WIDTH, Error, ErrorCode, call, lib, require
from ._options import make_options

__all__ = ["encode", "decode", "read", "write", "preview", "Error", "ErrorCode", "library_version",
           "WIDTH", "HEIGHT", "MAX_FILE_SIZE"]
__version__ = VERSION


def library_version():
    """The version of the shared library loaded, "MAJOR.MINOR.PATCH"."""
    return VERSION


def _path(path):
    """A file name as the C entries take it: the system's bytes for it (UTF-8 on Linux)."""
    try:
        name = os.fsencode(path)
    except TypeError:
        raise Error(ErrorCode.ARGUMENT, f"a file name is a str, bytes or path, not {type(path).__name__}") from None
    if not name or b"\0" in name:
        raise Error(ErrorCode.ARGUMENT, f"{path!r} is no file name")
    return name


def _bytes(data, what):
    """A bytes-like object as an array of bytes the library reads in place (no copy where none is needed)."""
    if isinstance(data, numpy.ndarray) and data.dtype != numpy.uint8:
        raise Error(ErrorCode.ARGUMENT, f"{what} is bytes, not an array of {data.dtype}")
    try:
        view = memoryview(data)
    except TypeError:
        raise Error(ErrorCode.ARGUMENT, f"{what} is bytes, not {type(data).__name__}") from None
    if not view.c_contiguous:
        view = memoryview(view.tobytes())
    return numpy.frombuffer(view.cast("B"), dtype=numpy.uint8)


def _encoded(function, *arguments):
    out = ctypes.create_string_buffer(MAX_FILE_SIZE)
    size = ctypes.c_size_t()
    call(function, *arguments, out, ctypes.byref(size))
    return out.raw[:size.value]


def encode(picture, *, palette="best", fit="crop", gravity="centre", background="black", dither=None,
           max_pixels=0):
    """A picture as a pair-coded picture's bytes.

    `picture` is a file's name (a str or path), the bytes of a picture file
    of any format pcpconvert reads, a file object open for reading bytes, a
    numpy array (height x width x 3 or 4 of uint8 or uint16, or grey), or a
    Pillow image. The options are pcpconvert's: palette "best" or
    "reference"; fit "crop", "pad" or "stretch"; gravity "centre", "north",
    ... "northwest"; background a colour name, "#RRGGBB" or (r, g, b);
    dither 0 to 100, "none" or "full" (None: the library's default).
    `max_pixels` limits the pixels a picture file may claim (0: the
    library's default). A file or its bytes give exactly pcpconvert's bytes.
    """
    options = make_options(palette, fit, gravity, background, dither)
    if not isinstance(max_pixels, int) or isinstance(max_pixels, bool) or not 0 <= max_pixels < 2 ** 64:
        raise Error(ErrorCode.ARGUMENT, f"max_pixels is a count of pixels (0: the default), not {max_pixels!r}")
    if isinstance(picture, (str, os.PathLike)):
        function = require("pcp_encode_picture_file", "encoding a picture file")
        return _encoded(function, _path(picture), ctypes.byref(options), max_pixels)
    if isinstance(picture, numpy.ndarray):
        pixels = _pixels.from_array(picture)
    elif _pixels.is_pillow_image(picture):
        pixels = _pixels.from_pillow(picture)
    else:
        if hasattr(picture, "read"):
            picture = picture.read()
        if isinstance(picture, str):
            raise Error(ErrorCode.ARGUMENT, "a file object to encode is opened for bytes ('rb'), not text")
        data = _bytes(picture, "a picture to encode")
        function = require("pcp_encode_picture", "encoding a picture file's bytes")
        return _encoded(function, data.ctypes.data, data.size, ctypes.byref(options), max_pixels)
    if pixels.channels == 3 and pixels.bits == 8:
        return _encoded(lib.pcp_encode_rgb_with, pixels.address, pixels.width, pixels.height, pixels.stride,
                        ctypes.byref(options))
    function = require("pcp_encode_pixels", f"encoding {pixels.channels} channels of {pixels.bits} bits")
    return _encoded(function, pixels.address, pixels.width, pixels.height, pixels.stride, pixels.channels,
                    pixels.bits, ctypes.byref(options))


def _new_pixels():
    return numpy.empty((HEIGHT, WIDTH, 3), dtype=numpy.uint8)


def decode(data):
    """A pair-coded picture's bytes, checked in full, as a 50 x 100 x 3 array of uint8 (red, green, blue)."""
    data = _bytes(data, "a pair-coded picture")
    pixels = _new_pixels()
    call(lib.pcp_decode, data.ctypes.data, data.size, pixels.ctypes.data)
    return pixels


def read(path):
    """A pair-coded picture file, checked in full and decoded as decode() does."""
    pixels = _new_pixels()
    call(lib.pcp_read_file, _path(path), pixels.ctypes.data)
    return pixels


def write(path, data):
    """Writes a pair-coded picture's bytes to a file whole or not at all.

    An existing file keeps its old content until the new one is complete,
    and keeps its permissions; bytes that are no pair-coded picture are
    refused, and nothing is written.
    """
    data = _bytes(data, "a pair-coded picture")
    checked = _new_pixels()  # held here: the library writes into it
    call(lib.pcp_decode, data.ctypes.data, data.size, checked.ctypes.data)
    call(lib.pcp_write_file, _path(path), data.ctypes.data, data.size)


def preview(data, columns=None):
    """The terminal preview: lines of upper-half blocks in 24-bit colour escapes, each ending in a line end.

    `data` is a pair-coded picture's bytes or its decoded pixels (50 x 100 x
    3 of uint8). `columns` (1 to 400) makes the preview that many
    characters wide, keeping the picture's shape; None: 100 by 25 lines,
    as pcpview shows it.
    """
    if isinstance(data, numpy.ndarray) and data.shape == (HEIGHT, WIDTH, 3) and data.dtype == numpy.uint8:
        pixels = numpy.ascontiguousarray(data)
    else:
        pixels = decode(data)
    if columns is not None and not (isinstance(columns, int) and 1 <= columns <= 400):
        raise Error(ErrorCode.ARGUMENT, f"a preview is 1 to 400 columns wide, not {columns!r}")

    def render(text, capacity):
        if columns is None:
            return lib.pcp_render_ansi(pixels.ctypes.data, text, capacity)
        return lib.pcp_render_ansi_columns(pixels.ctypes.data, columns, text, capacity)

    capacity = render(None, 0)
    text = ctypes.create_string_buffer(capacity)
    length = render(text, capacity)
    if length >= capacity:
        raise Error(ErrorCode.INTERNAL, "the preview did not fit the room it asked for; please report this fault")
    return text.raw[:length].decode("utf-8")
