"""Every failure is a paircoded.Error with the library's code, offset and message; no input crashes the interpreter."""

import ctypes
import os
import pickle
import subprocess
import sys
import textwrap

import numpy
import pytest

import paircoded
from paircoded import ErrorCode
from conftest import DATA, SAMPLES, SOURCE_DIR

COFFEE = (DATA / "coffee.pcp").read_bytes()


def _damaged(offset, value):
    data = bytearray(COFFEE)
    data[offset] = value
    return bytes(data)


def _fails(call, code, offset=0, says=""):
    with pytest.raises(paircoded.Error) as caught:
        call()
    error = caught.value
    assert isinstance(error, ValueError)
    assert (error.code, error.offset) == (code, offset), repr(error)
    assert error.message and str(error) == error.message and says in error.message
    return error


ERROR_CASES = {
    "decode nothing": (lambda: paircoded.decode(b""), ErrorCode.ARGUMENT, 0, "empty"),
    "decode too short": (lambda: paircoded.decode(b"\0" * 10), ErrorCode.DAMAGED, 10, ""),
    "decode a JPEG": (lambda: paircoded.decode((SAMPLES / "coffee.jpg").read_bytes()), ErrorCode.DAMAGED, 0,
                      "it looks like a JPEG picture"),
    "decode k odd": (lambda: paircoded.decode(_damaged(384, 3)), ErrorCode.DAMAGED, 384, ""),
    "decode a byte past the last row": (lambda: paircoded.decode(COFFEE + b"\0"), ErrorCode.DAMAGED, len(COFFEE), ""),
    "decode text": (lambda: paircoded.decode("a str"), ErrorCode.ARGUMENT, 0, "bytes"),
    "decode numbers": (lambda: paircoded.decode(numpy.zeros(500, dtype=numpy.int32)), ErrorCode.ARGUMENT, 0, "bytes"),
    "read a missing file": (lambda: paircoded.read("/nonexistent/x.pcp"), ErrorCode.READ, 0, ""),
    "read a folder": (lambda: paircoded.read(DATA), ErrorCode.READ, 0, ""),
    "read a name with NUL": (lambda: paircoded.read("a\0b"), ErrorCode.ARGUMENT, 0, ""),
    "read an empty name": (lambda: paircoded.read(""), ErrorCode.ARGUMENT, 0, ""),
    "read a number": (lambda: paircoded.read(3), ErrorCode.ARGUMENT, 0, "file name"),
    "read damaged": (lambda: paircoded.read(SAMPLES / "coffee.bmp"), ErrorCode.DAMAGED, 0, "BMP"),
    "write into a missing folder": (lambda: paircoded.write("/nonexistent/x.pcp", COFFEE), ErrorCode.CREATE, 0, ""),
    "write to a full device": (lambda: paircoded.write("/dev/full", COFFEE), ErrorCode.WRITE, 0, ""),
    "write what is no picture": (lambda: paircoded.write("/dev/null", b"\1" * 400), ErrorCode.DAMAGED, 384, ""),
    "encode no picture": (lambda: paircoded.encode(None), ErrorCode.ARGUMENT, 0, ""),
    "encode a number": (lambda: paircoded.encode(42), ErrorCode.ARGUMENT, 0, ""),
    "encode an unknown palette": (lambda: paircoded.encode(numpy.zeros((2, 2, 3), numpy.uint8), palette="worst"),
                                  ErrorCode.ARGUMENT, 0, "palette"),
    "encode an unknown fit": (lambda: paircoded.encode(numpy.zeros((2, 2, 3), numpy.uint8), fit="squash"),
                              ErrorCode.ARGUMENT, 0, "fit"),
    "encode an unknown gravity": (lambda: paircoded.encode(numpy.zeros((2, 2, 3), numpy.uint8), gravity="up"),
                                  ErrorCode.ARGUMENT, 0, "gravity"),
    "encode an unknown colour": (lambda: paircoded.encode(numpy.zeros((2, 2, 3), numpy.uint8), background="#12345"),
                                 ErrorCode.ARGUMENT, 0, "colour"),
    "encode a colour out of range": (lambda: paircoded.encode(numpy.zeros((2, 2, 3), numpy.uint8),
                                                              background=(0, 256, 0)), ErrorCode.ARGUMENT, 0, ""),
    "encode dither above 100": (lambda: paircoded.encode(numpy.zeros((2, 2, 3), numpy.uint8), dither=101),
                                ErrorCode.ARGUMENT, 0, "dither"),
    "encode a negative pixel limit": (lambda: paircoded.encode(b"x", max_pixels=-1), ErrorCode.ARGUMENT, 0, ""),
    "encode an unknown option": (lambda: paircoded.encode(numpy.zeros((2, 2, 3), numpy.uint8), colours=3),
                                 None, 0, ""),
}


@pytest.mark.parametrize("name", ERROR_CASES)
def test_error_kinds(name):
    call, code, offset, says = ERROR_CASES[name]
    if code is None:
        with pytest.raises(TypeError):  # Python's own refusal of a keyword the function does not take
            call()
        return
    error = _fails(call, code, offset, says)
    assert isinstance(error.code, ErrorCode)


def test_errors_cross_processes_whole():
    error = _fails(lambda: paircoded.decode(_damaged(384, 3)), ErrorCode.DAMAGED, 384)
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is paircoded.Error
    assert (copy.code, copy.offset, copy.message) == (error.code, error.offset, error.message)
    assert repr(copy) == repr(error)


def test_a_newer_librarys_code_is_kept_as_a_number():
    error = paircoded.Error(99, "something new", 5)
    assert error.code == 99 and error.offset == 5 and str(error) == "something new"


def test_structures_match_the_c_header(tmp_path):
    # ctypes knows the layouts only from the package's own declarations;
    # the compiler knows them from the header.
    program = tmp_path / "layout.c"
    program.write_text(textwrap.dedent("""\
        #include <stddef.h>
        #include <stdio.h>
        #include <paircoded/paircoded.h>
        int main(void) {
            printf("%zu %zu %zu %zu %zu %zu\\n", sizeof(pcp_encode_options), offsetof(pcp_encode_options, palette),
                   offsetof(pcp_encode_options, fit), offsetof(pcp_encode_options, gravity),
                   offsetof(pcp_encode_options, background), offsetof(pcp_encode_options, dither));
            printf("%zu %zu %zu %zu\\n", sizeof(pcp_error), offsetof(pcp_error, code), offsetof(pcp_error, offset),
                   offsetof(pcp_error, message));
            printf("%d %d %d\\n", PCP_WIDTH, PCP_HEIGHT, PCP_MAX_FILE_SIZE);
            printf("%d %d %d %d %d %d %d %d %d %d %d\\n", PCP_ERROR_ARGUMENT, PCP_ERROR_DAMAGED, PCP_ERROR_BMP,
                   PCP_ERROR_TOO_LARGE, PCP_ERROR_MEMORY, PCP_ERROR_READ, PCP_ERROR_CREATE, PCP_ERROR_WRITE,
                   PCP_ERROR_UNAVAILABLE, PCP_ERROR_INTERNAL, PCP_ERROR_FORMAT);
            return 0;
        }
        """))
    subprocess.run(["cc", "-std=c99", "-I", SOURCE_DIR / "include", program, "-o", tmp_path / "layout"], check=True)
    lines = subprocess.run([tmp_path / "layout"], check=True, capture_output=True, text=True).stdout.splitlines()
    from paircoded import _library
    options, error = _library.EncodeOptions, _library._CError
    assert lines[0].split() == [str(n) for n in (ctypes.sizeof(options), options.palette.offset, options.fit.offset,
                                                 options.gravity.offset, options.background.offset,
                                                 options.dither.offset)]
    assert lines[1].split() == [str(n) for n in (ctypes.sizeof(error), error.code.offset, error.offset.offset,
                                                 error.message.offset)]
    assert lines[2].split() == [str(n) for n in (paircoded.WIDTH, paircoded.HEIGHT, paircoded.MAX_FILE_SIZE)]
    assert lines[3].split() == [str(code.value) for code in ErrorCode]


def test_a_missing_library_is_an_import_error_that_says_where():
    result = subprocess.run([sys.executable, "-c", "import paircoded"], capture_output=True, text=True,
                            env={**os.environ, "PAIRCODED_LIBRARY": "/nonexistent/libpaircoded.so.2"})
    assert result.returncode == 1
    assert "ImportError: paircoded: cannot load the shared library libpaircoded.so.2" in result.stderr
    assert "/nonexistent/libpaircoded.so.2" in result.stderr


def test_random_inputs_never_crash():
    # Random and mutated files through the decoder and the preview, random
    # arrays through the encoder: each gives a result or a paircoded.Error.
    rng = numpy.random.default_rng(31)
    outcomes = {"decoded": 0, "refused": 0}
    files = [COFFEE, (DATA / "astronaut.pcp").read_bytes()]
    for trial in range(300):
        if trial % 3 == 0:
            data = rng.integers(0, 256, int(rng.integers(0, 6000)), dtype=numpy.uint8).tobytes()
        else:
            data = bytearray(files[trial % 2])
            # The colours alone (which any value of decodes), or anywhere,
            # and now and then cut short.
            reach = 384 if trial % 3 == 1 else len(data)
            for _ in range(int(rng.integers(1, 8))):
                data[int(rng.integers(0, reach))] = int(rng.integers(0, 256))
            if trial % 5 == 0:
                data = data[:int(rng.integers(300, len(data)))]
            data = bytes(data)
        try:
            pixels = paircoded.decode(data)
            assert paircoded.preview(data, columns=int(rng.integers(1, 401))).endswith("\n")
            assert pixels.shape == (50, 100, 3)
            outcomes["decoded"] += 1
        except paircoded.Error as error:
            assert error.code == (ErrorCode.DAMAGED if data else ErrorCode.ARGUMENT), repr(error)
            assert 0 <= error.offset <= len(data)
            outcomes["refused"] += 1
    assert outcomes["decoded"] > 0 and outcomes["refused"] > 0, outcomes
    for _ in range(100):
        shape = tuple(int(n) for n in rng.integers(0, 40, int(rng.integers(1, 5))))
        dtype = [numpy.uint8, numpy.uint16, numpy.int8, numpy.float64][int(rng.integers(0, 4))]
        array = (rng.random(shape) * 255).astype(dtype)
        options = {"fit": ["crop", "pad", "stretch"][int(rng.integers(0, 3))],
                   "palette": ["best", "reference"][int(rng.integers(0, 2))]}
        try:
            data = paircoded.encode(array, **options)
        except paircoded.Error as error:
            assert error.code == ErrorCode.ARGUMENT, repr(error)
        else:
            assert paircoded.decode(data).shape == (50, 100, 3)
