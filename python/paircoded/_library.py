"""The shared library's C front door through ctypes.

ctypes calls through a CDLL release the interpreter lock for the length of
each call, so threads encode in parallel; nothing here needs a compiler.
The prototypes mirror include/paircoded/paircoded.h.
"""

import ctypes
import enum
import os

SONAME = "libpaircoded.so.2"
MAJOR_VERSION = 2
WIDTH = 100
HEIGHT = 50
MAX_FILE_SIZE = 5700
PIXEL_BYTES = WIDTH * HEIGHT * 3


class ErrorCode(enum.IntEnum):
    """The library's error codes (PCP_ERROR_ in the C header)."""

    ARGUMENT = 1
    DAMAGED = 2
    BMP = 3
    TOO_LARGE = 4
    MEMORY = 5
    READ = 6
    CREATE = 7
    WRITE = 8
    UNAVAILABLE = 9
    INTERNAL = 10
    FORMAT = 11


class Error(ValueError):
    """Every failure: the library's code, the offset of a fault in an input's bytes, and one sentence."""

    def __init__(self, code, message, offset=0):
        super().__init__(message)
        try:
            code = ErrorCode(code)
        except ValueError:
            pass  # a code of a newer library: kept as the number it is
        self.code = code
        self.message = message
        self.offset = offset

    def __str__(self):
        return self.message

    def __repr__(self):
        return f"paircoded.Error({self.code!r}, {self.message!r}, offset={self.offset})"

    # Crosses process boundaries (a cluster's workers) whole.
    def __reduce__(self):
        return (type(self), (int(self.code), self.message, self.offset))


class _CError(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("offset", ctypes.c_size_t), ("message", ctypes.c_char * 200)]


class EncodeOptions(ctypes.Structure):
    """pcp_encode_options."""

    _fields_ = [
        ("palette", ctypes.c_int),
        ("fit", ctypes.c_int),
        ("gravity", ctypes.c_int),
        ("background", ctypes.c_ubyte * 3),
        ("dither", ctypes.c_int),
    ]


_u8p = ctypes.c_void_p
_size = ctypes.c_size_t
_u32 = ctypes.c_uint32
_int = ctypes.c_int
_errp = ctypes.POINTER(_CError)
_optp = ctypes.POINTER(EncodeOptions)
_sizep = ctypes.POINTER(ctypes.c_size_t)

# name: (result, arguments). The optional ones arrived after the first
# shared library; a copy without them refuses what needs them by name.
_PROTOTYPES = {
    "pcp_version": (ctypes.c_char_p, []),
    "pcp_decode": (_int, [_u8p, _size, _u8p, _errp]),
    "pcp_read_file": (_int, [ctypes.c_char_p, _u8p, _errp]),
    "pcp_write_file": (_int, [ctypes.c_char_p, _u8p, _size, _errp]),
    "pcp_render_ansi": (_size, [_u8p, ctypes.c_char_p, _size]),
    "pcp_render_ansi_columns": (_size, [_u8p, _u32, ctypes.c_char_p, _size]),
    "pcp_encode_options_init": (None, [_optp]),
    "pcp_encode_rgb_with": (_int, [_u8p, _u32, _u32, _size, _optp, _u8p, _sizep, _errp]),
}
_OPTIONAL_PROTOTYPES = {
    "pcp_encode_picture": (_int, [_u8p, _size, _optp, ctypes.c_uint64, _u8p, _sizep, _errp]),
    "pcp_encode_picture_file": (_int, [ctypes.c_char_p, _optp, ctypes.c_uint64, _u8p, _sizep, _errp]),
    "pcp_encode_pixels": (_int, [_u8p, _u32, _u32, _size, _int, _int, _optp, _u8p, _sizep, _errp]),
}


def _candidates():
    """Where the library is looked for, in order."""
    explicit = os.environ.get("PAIRCODED_LIBRARY")
    if explicit:
        # A developer's or a test's own copy, and nothing else.
        return [explicit]
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = []
    # The copy that `pip install` built into the package.
    bundled = os.path.join(here, SONAME)
    if os.path.exists(bundled):
        candidates.append(bundled)
    # `cmake --install` records where the library lies relative to the
    # package, so that an installed tree keeps working wherever it is moved.
    try:
        from . import _installed
    except ImportError:
        pass
    else:
        candidates.append(os.path.normpath(os.path.join(here, _installed.LIBRARY_DIR, SONAME)))
    # The system's copy (the Debian package), through the dynamic loader.
    candidates.append(SONAME)
    return candidates


def _load():
    failures = []
    for candidate in _candidates():
        if os.sep in candidate and not os.path.exists(candidate):
            failures.append(f"{candidate}: no such file")
            continue
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(str(error))
    raise ImportError("paircoded: cannot load the shared library " + SONAME + " (" + "; ".join(failures) + ")")


def _prototype(library, name, result, arguments):
    function = getattr(library, name)
    function.restype = result
    function.argtypes = arguments
    return function


lib = _load()
for _name, (_result, _arguments) in _PROTOTYPES.items():
    _prototype(lib, _name, _result, _arguments)
for _name, (_result, _arguments) in _OPTIONAL_PROTOTYPES.items():
    if hasattr(lib, _name):
        _prototype(lib, _name, _result, _arguments)

VERSION = lib.pcp_version().decode("ascii")
if int(VERSION.split(".")[0]) != MAJOR_VERSION:
    raise ImportError(f"paircoded: the shared library loaded is version {VERSION}, not {MAJOR_VERSION}.x")


def has(name):
    """Whether the loaded library has the C function `name`."""
    return hasattr(lib, name)


def require(name, what):
    """The C function `name`, or an error that says which library lacks it."""
    if not has(name):
        raise Error(ErrorCode.UNAVAILABLE,
                    f"{what} needs a copy of the library with {name}, which version {VERSION} loaded here lacks")
    return getattr(lib, name)


def call(function, *arguments):
    """Calls a C function whose last argument is a pcp_error; a failure becomes an Error."""
    error = _CError()
    code = function(*arguments, ctypes.byref(error))
    if code != 0:
        message = error.message.decode("utf-8", "replace") or f"error {code}"
        raise Error(code, message, error.offset)
