"""The Pillow plugin: .pcp files open and save through Image.open and Image.save."""

import io

import numpy
import pytest
from PIL import Image, UnidentifiedImageError

import paircoded
import paircoded.pillow
from conftest import DATA, SAMPLES, bmp_pixels


def test_open_gives_the_decoded_picture(pcpview, tmp_path):
    import subprocess
    subprocess.run([pcpview, DATA / "coffee.pcp", tmp_path / "view.bmp"], check=True)
    with Image.open(DATA / "coffee.pcp") as image:
        assert (image.format, image.mode, image.size) == ("PCP", "RGB", (100, 50))
        assert image.get_format_mimetype() == "image/x-pair-coded-picture"
        assert numpy.array_equal(numpy.asarray(image), bmp_pixels(tmp_path / "view.bmp"))
    with Image.open(io.BytesIO((DATA / "coffee.pcp").read_bytes())) as image:
        assert numpy.array_equal(numpy.asarray(image), paircoded.read(DATA / "coffee.pcp"))


@pytest.mark.parametrize("options", [{}, {"fit": "pad", "background": "white", "gravity": "north"},
                                     {"palette": "reference", "fit": "stretch"}, {"dither": 0}])
def test_save_encodes_with_the_save_parameters(options, pcpconvert, tmp_path):
    expected = pcpconvert(SAMPLES / "coffee.bmp", **options)
    with Image.open(SAMPLES / "coffee.bmp") as image:
        image.save(tmp_path / "coffee.pcp", **options)
        buffer = io.BytesIO()
        image.save(buffer, format="PCP", **options)
    assert (tmp_path / "coffee.pcp").read_bytes() == expected
    assert buffer.getvalue() == expected
    with Image.open(tmp_path / "coffee.pcp") as saved:
        assert numpy.array_equal(numpy.asarray(saved), paircoded.decode(expected))


def test_a_bad_save_parameter_is_an_error(tmp_path):
    with pytest.raises(paircoded.Error) as caught:
        Image.new("RGB", (10, 10)).save(tmp_path / "x.pcp", fit="squash")
    assert caught.value.code == paircoded.ErrorCode.ARGUMENT


@pytest.mark.parametrize("mode", ["L", "P", "1"])
def test_modes_without_arithmetic_give_pcpconvert_bytes(mode, pcpconvert, tmp_path):
    # The same pixels as a BMP of that kind (grey levels, a palette, one bit
    # a pixel), which pcpconvert reads: the same file either way.
    with Image.open(SAMPLES / "astronaut.bmp") as photo:
        image = photo.convert(mode) if mode != "P" else photo.quantize(200)
    image.save(tmp_path / "picture.bmp")
    with Image.open(tmp_path / "picture.bmp") as reopened:
        assert reopened.mode == mode
        assert paircoded.encode(reopened) == pcpconvert(tmp_path / "picture.bmp")


def test_other_formats_still_open_as_themselves(tmp_path):
    Image.new("RGB", (8, 8), "red").save(tmp_path / "red.png")
    with Image.open(tmp_path / "red.png") as image:
        assert image.format == "PNG"
    with Image.open(SAMPLES / "coffee.jpg") as image:
        assert image.format == "JPEG"


@pytest.mark.parametrize("content", [b"", b"not a picture at all\n" * 30, (DATA / "coffee.pcp").read_bytes()[:-1],
                                     (DATA / "coffee.pcp").read_bytes() * 2])
def test_what_is_no_picture_is_not_identified(content, tmp_path):
    (tmp_path / "x.pcp").write_bytes(content)
    with pytest.raises(UnidentifiedImageError):
        Image.open(tmp_path / "x.pcp")


def test_modes_outside_the_librarys_layouts():
    rgb = Image.open(SAMPLES / "astronaut.bmp").convert("RGB")
    for mode in ("CMYK", "YCbCr", "RGBX", "HSV"):
        # Pillow's own conversion to RGB, as documented.
        converted = rgb.convert(mode)
        assert paircoded.encode(converted) == paircoded.encode(converted.convert("RGB"))
    with pytest.raises(paircoded.Error) as caught:
        paircoded.encode(rgb.convert("F"))
    assert caught.value.code == paircoded.ErrorCode.ARGUMENT and "mode F" in str(caught.value)
