"""What the Python package's tests share: the programs they compare with, the sample pictures.

CTest runs them with the package from python/ and the library built beside
the programs (PAIRCODED_LIBRARY); PCP_PCPCONVERT and PCP_PCPVIEW name the
programs, PCP_SOURCE_DIR the source tree.
"""

import os
import pathlib
import subprocess

import numpy
import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("PCP_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
SAMPLES = SOURCE_DIR / "samples"
DATA = SOURCE_DIR / "tests" / "data"


def _program(variable):
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        pytest.fail(f"{variable} names no program; CTest sets it to the one built")
    return path


@pytest.fixture(scope="session")
def pcpconvert():
    """pcpconvert's bytes for a picture file with encode()'s options."""
    program = _program("PCP_PCPCONVERT")

    def convert(path, **options):
        arguments = [program]
        for name, value in options.items():
            if name == "background" and not isinstance(value, str):
                value = "#%02x%02x%02x" % tuple(value)
            arguments += ["--" + name, str(value)]
        return subprocess.run(arguments + [str(path), "-"], check=True, capture_output=True).stdout

    convert.program = program
    return convert


@pytest.fixture(scope="session")
def pcpview():
    return _program("PCP_PCPVIEW")


def bmp_pixels(path):
    """The pixels of a 24-bit BMP file, top row first."""
    from PIL import Image
    with Image.open(path) as image:
        return numpy.asarray(image.convert("RGB"))
