"""A Pillow plugin for pair-coded pictures: import it, then Image.open and Image.save know .pcp files.

    import paircoded.pillow
    from PIL import Image
    Image.open("photo.jpg").save("photo.pcp", fit="pad", background="white")
    Image.open("photo.pcp").show()

Opened, a picture is 100 x 50 pixels of mode RGB, checked in full. Saved,
an image is encoded as paircoded.encode encodes it, with its options
(palette, fit, gravity, background, dither) as save parameters.
"""

from PIL import Image, ImageFile

import paircoded
from ._library import MAX_FILE_SIZE
from ._options import OPTION_NAMES

FORMAT = "PCP"
MIME_TYPE = "image/x-pair-coded-picture"


def _read_whole(fp):
    """The file's bytes when it may be a pair-coded picture (none is longer than the format allows), else None."""
    data = fp.read(MAX_FILE_SIZE + 1)
    return data if len(data) <= MAX_FILE_SIZE else None


class PairCodedImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "pair-coded picture"

    def _open(self):
        data = _read_whole(self.fp)
        try:
            paircoded.decode(data if data is not None else b"")
        except paircoded.Error as error:
            # What Pillow takes for "not this format": it tries the next plugin.
            raise SyntaxError(f"not a pair-coded picture: {error}") from None
        if isinstance(getattr(type(self), "mode", None), property):
            self._mode = "RGB"  # Pillow 10.1 and later
        else:
            self.mode = "RGB"
        self._size = (paircoded.WIDTH, paircoded.HEIGHT)
        self.tile = [(FORMAT, (0, 0) + self._size, 0, None)]


class _Decoder(ImageFile.PyDecoder):
    _pulls_fd = True

    def decode(self, buffer):
        data = _read_whole(self.fd)
        try:
            pixels = paircoded.decode(data if data is not None else b"")
        except paircoded.Error as error:
            # The file changed since it was opened.
            raise OSError(f"cannot read the pair-coded picture: {error}") from None
        self.set_as_raw(pixels.tobytes())
        return -1, 0


def _save(image, fp, filename):
    options = {name: image.encoderinfo[name] for name in OPTION_NAMES if name in image.encoderinfo}
    fp.write(paircoded.encode(image, **options))


# After Pillow's own plugins, so that each of their formats is still known by
# its signature: a pair-coded picture has none, and is only tried last.
Image.init()
Image.register_open(FORMAT, PairCodedImageFile)
Image.register_decoder(FORMAT, _Decoder)
Image.register_save(FORMAT, _save)
Image.register_extension(FORMAT, ".pcp")
Image.register_mime(FORMAT, MIME_TYPE)
