"""Decoding, reading, writing and the preview, against pcpview and the recorded files."""

import os
import subprocess

import numpy
import pytest

import paircoded
from conftest import DATA, bmp_pixels

RECORDED = ["coffee", "astronaut"]


@pytest.mark.parametrize("name", RECORDED)
def test_decode_and_read_give_pcpview_pixels(name, pcpview, tmp_path):
    data = (DATA / f"{name}.pcp").read_bytes()
    subprocess.run([pcpview, DATA / f"{name}.pcp", tmp_path / "view.bmp"], check=True)
    expected = bmp_pixels(tmp_path / "view.bmp")
    assert numpy.array_equal(bmp_pixels(DATA / f"{name}.view.bmp"), expected)
    for pixels in (paircoded.decode(data), paircoded.decode(bytearray(data)), paircoded.decode(memoryview(data)),
                   paircoded.decode(numpy.frombuffer(data, dtype=numpy.uint8)), paircoded.read(DATA / f"{name}.pcp"),
                   paircoded.read(str(DATA / f"{name}.pcp")), paircoded.read(os.fsencode(DATA / f"{name}.pcp"))):
        assert pixels.shape == (50, 100, 3) and pixels.dtype == numpy.uint8
        assert numpy.array_equal(pixels, expected)


@pytest.mark.parametrize("name", RECORDED)
def test_preview_is_pcpviews_text(name, pcpview):
    data = (DATA / f"{name}.pcp").read_bytes()
    assert paircoded.preview(data).encode() == (DATA / f"{name}.preview.txt").read_bytes()
    assert paircoded.preview(paircoded.decode(data)) == paircoded.preview(data)
    for columns in (1, 37, 100, 250, 400):
        shown = subprocess.run([pcpview, "--width", str(columns), DATA / f"{name}.pcp"], check=True,
                               capture_output=True).stdout
        assert paircoded.preview(data, columns=columns).encode() == shown


@pytest.mark.parametrize("columns", [0, 401, -1, 2.5, "10"])
def test_preview_width_refused(columns):
    with pytest.raises(paircoded.Error) as caught:
        paircoded.preview((DATA / "coffee.pcp").read_bytes(), columns=columns)
    assert caught.value.code == paircoded.ErrorCode.ARGUMENT


def test_write_goes_through_the_whole_or_nothing_writer(tmp_path):
    data = (DATA / "coffee.pcp").read_bytes()
    target = tmp_path / "picture.pcp"
    target.write_bytes((DATA / "astronaut.pcp").read_bytes())
    target.chmod(0o600)
    os.link(target, tmp_path / "other-name.pcp")
    paircoded.write(target, data)
    assert target.read_bytes() == data
    assert target.stat().st_mode & 0o777 == 0o600  # a replaced file keeps its permissions
    # The name got a new file: the old one lives on under its other name,
    # as it does when the writer replaces a file (never truncated in place).
    assert (tmp_path / "other-name.pcp").read_bytes() == (DATA / "astronaut.pcp").read_bytes()
    assert sorted(os.listdir(tmp_path)) == ["other-name.pcp", "picture.pcp"]


def test_write_refuses_what_is_no_picture(tmp_path):
    target = tmp_path / "kept.pcp"
    target.write_bytes(b"old content")
    damaged = bytearray((DATA / "coffee.pcp").read_bytes())
    damaged[384] = 3  # k is not a multiple of 4
    with pytest.raises(paircoded.Error) as caught:
        paircoded.write(target, bytes(damaged))
    assert caught.value.code == paircoded.ErrorCode.DAMAGED and caught.value.offset == 384
    assert target.read_bytes() == b"old content"
    assert os.listdir(tmp_path) == ["kept.pcp"]
