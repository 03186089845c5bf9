"""Pixels held in Python (numpy arrays, Pillow images) in the layouts the C entries take.

The layouts are 3 (RGB) or 4 (RGBA, straight alpha) channels of 8 or 16
bits in the machine's byte order, each row's pixels side by side, rows any
number of bytes apart. An array already so laid out (a slice of a larger
picture among them) is passed as it is; others are copied once. Grey is
widened to three equal channels, which changes no value, so that alpha and
16 bits are narrowed by the library exactly as pcpconvert narrows them.
"""

import numpy

from ._library import Error, ErrorCode

_DTYPES = {numpy.dtype(numpy.uint8): 8, numpy.dtype(numpy.uint16): 16}
_MAX_SIDE = 2 ** 32 - 1


class Pixels:
    """An array whose rows the C entries can read in place, and its layout."""

    def __init__(self, array):
        self.array = array  # kept alive while the library reads it
        self.height, self.width, self.channels = array.shape
        self.bits = _DTYPES[array.dtype]
        self.stride = array.strides[0] if self.height > 1 else self.width * self.channels * array.itemsize
        self.address = array.ctypes.data


def _readable_in_place(array):
    item = array.itemsize
    height, width, channels = array.shape
    return (array.dtype.isnative and array.flags.aligned and array.strides[2] == item
            and array.strides[1] == channels * item
            and (height <= 1 or array.strides[0] >= width * channels * item))


def from_array(array):
    """Pixels from an H x W (grey), H x W x 1, 2 (grey, alpha), 3 (RGB) or 4 (RGBA) array of uint8 or uint16."""
    dtype = array.dtype.newbyteorder("=") if array.dtype.kind == "u" else array.dtype
    if dtype not in _DTYPES:
        raise Error(ErrorCode.ARGUMENT, f"pixels are uint8 or uint16, not {array.dtype}")
    if array.ndim == 2:
        array = array[:, :, numpy.newaxis]
    if array.ndim != 3 or array.shape[2] not in (1, 2, 3, 4):
        raise Error(ErrorCode.ARGUMENT,
                    f"pixels are an array of height x width x 3 (RGB) or 4 (RGBA), not of shape {array.shape}")
    if array.shape[0] > _MAX_SIDE or array.shape[1] > _MAX_SIDE:
        raise Error(ErrorCode.TOO_LARGE, f"a picture of {array.shape[1]} x {array.shape[0]} pixels is too large")
    if array.shape[2] <= 2:
        # Grey (and alpha): the grey value in red, green and blue alike.
        grey = array[:, :, :1]
        parts = [grey, grey, grey] + ([array[:, :, 1:]] if array.shape[2] == 2 else [])
        array = numpy.concatenate(parts, axis=2)
    if not _readable_in_place(array):
        array = numpy.ascontiguousarray(array, dtype=dtype)
    return Pixels(array)


def _pillow_array(image):
    """A Pillow image's pixels as an array, without arithmetic on them wherever its mode allows."""
    mode = image.mode
    if mode in ("RGB", "RGBA", "L", "LA"):
        return numpy.asarray(image)
    if mode.startswith("I;16"):
        return numpy.asarray(image).astype(numpy.uint16)
    if mode == "I":
        # 16-bit grey as Pillow opens it from some files: 32-bit integers.
        values = numpy.asarray(image)
        if values.size and (values.min() < 0 or values.max() > 65535):
            raise Error(ErrorCode.ARGUMENT, "a picture of mode I has values outside 0 to 65535")
        return values.astype(numpy.uint16)
    if mode in ("P", "PA"):
        # A palette lookup, exact either way.
        transparent = mode == "PA" or "transparency" in image.info
        return numpy.asarray(image.convert("RGBA" if transparent else "RGB"))
    if mode == "1":
        return numpy.asarray(image.convert("L"))
    if mode in ("RGBX", "RGBa", "La", "CMYK", "YCbCr", "LAB", "HSV"):
        # No layout of the library's holds these: Pillow's own conversion.
        return numpy.asarray(image.convert("RGBA" if mode in ("RGBa", "La") else "RGB"))
    raise Error(ErrorCode.ARGUMENT, f"a Pillow image of mode {mode} cannot be encoded; convert it to RGB first")


def from_pillow(image):
    return from_array(_pillow_array(image))


def is_pillow_image(value):
    module = type(value).__module__ or ""
    if not module.startswith("PIL."):
        return False
    from PIL import Image
    return isinstance(value, Image.Image)
