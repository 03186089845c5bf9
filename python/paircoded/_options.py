"""Encoding options by pcpconvert's names, into pcp_encode_options."""

import numbers

from ._library import EncodeOptions, Error, ErrorCode, lib

PALETTES = {"reference": 0, "best": 1}
FITS = {"stretch": 0, "crop": 1, "pad": 2}
GRAVITIES = {
    "centre": 0, "center": 0, "north": 1, "northeast": 2, "east": 3, "southeast": 4,
    "south": 5, "southwest": 6, "west": 7, "northwest": 8,
}
# pcpconvert's --background names: the colours of these names in CSS.
COLOURS = {
    "black": (0, 0, 0), "white": (255, 255, 255), "grey": (128, 128, 128), "gray": (128, 128, 128),
    "red": (255, 0, 0), "green": (0, 128, 0), "blue": (0, 0, 255), "yellow": (255, 255, 0),
    "cyan": (0, 255, 255), "magenta": (255, 0, 255),
}
DITHER_NAMES = {"none": 0, "full": 100}
OPTION_NAMES = ("palette", "fit", "gravity", "background", "dither")


def _argument_error(message):
    return Error(ErrorCode.ARGUMENT, message)


def _named(kind, table, value):
    if isinstance(value, str) and value.lower() in table:
        return table[value.lower()]
    raise _argument_error(f"unknown {kind} {value!r}; one of " + ", ".join(table))


def parse_colour(value):
    """A colour as pcpconvert's --background takes it (a name or #RRGGBB), or red, green, blue."""
    if isinstance(value, str):
        text = value.lower()
        if text in COLOURS:
            return COLOURS[text]
        if len(text) == 7 and text[0] == "#" and all(c in "0123456789abcdef" for c in text[1:]):
            return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))
        raise _argument_error(f"unknown colour {value!r}; a name ({', '.join(COLOURS)}) or #RRGGBB")
    try:
        channels = tuple(value)
    except TypeError:
        channels = ()
    if len(channels) == 3 and all(isinstance(c, numbers.Integral) and 0 <= c <= 255 for c in channels):
        return tuple(int(c) for c in channels)
    raise _argument_error(f"a colour is a name, #RRGGBB or three numbers 0 to 255, not {value!r}")


def parse_dither(value):
    if isinstance(value, str) and value.lower() in DITHER_NAMES:
        return DITHER_NAMES[value.lower()]
    if isinstance(value, numbers.Integral) and not isinstance(value, bool) and 0 <= value <= 100:
        return int(value)
    raise _argument_error(f"the dither level is 0 to 100, none or full, not {value!r}")


def make_options(palette="best", fit="crop", gravity="centre", background="black", dither=None):
    """A filled pcp_encode_options; its defaults are the library's own."""
    options = EncodeOptions()
    lib.pcp_encode_options_init(options)
    options.palette = _named("palette", PALETTES, palette)
    options.fit = _named("fit", FITS, fit)
    options.gravity = _named("gravity", GRAVITIES, gravity)
    options.background[:] = parse_colour(background)
    if dither is not None:
        options.dither = parse_dither(dither)
    return options
