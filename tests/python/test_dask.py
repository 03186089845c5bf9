"""The cluster engine on a local cluster of two worker processes: pcpconvert's bytes, nothing lost to a killed worker."""

import logging
import os
import signal
import subprocess
import threading
import time

import distributed
import numpy
import pytest
from PIL import Image

import paircoded
import paircoded.dask
from paircoded.dask import CONVERTED, FAILED, SKIPPED

COUNT = 200


@pytest.fixture(scope="module")
def pictures(tmp_path_factory, pcpconvert):
    """COUNT photographs-sized JPEGs, each its own, and pcpconvert's conversion of each."""
    folder = tmp_path_factory.mktemp("pictures")
    rng = numpy.random.default_rng(200)
    y, x = numpy.mgrid[0:480, 0:720]
    paths = []
    for i in range(COUNT):
        phase = rng.random(3) * 6.28
        channels = [127 + 120 * numpy.sin(x / (40 + 7 * c) + y / (55 + 3 * i % 17) + phase[c]) for c in range(3)]
        pixels = numpy.stack(channels, axis=2).astype(numpy.uint8)
        pixels[rng.integers(0, 400):, rng.integers(0, 600):] //= 2
        path = folder / f"photo-{i:03d}.jpg"
        Image.fromarray(pixels).save(path, quality=85)
        paths.append(str(path))
    expected = tmp_path_factory.mktemp("pcpconvert")
    subprocess.run([pcpconvert.program, "-q", "-j", "2", "-o", expected] + paths, check=True)
    return paths, {os.path.basename(p)[:-4] + ".pcp": (expected / (os.path.basename(p)[:-4] + ".pcp")).read_bytes()
                   for p in paths}


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0",
                                  silence_logs=logging.CRITICAL) as cluster, distributed.Client(cluster) as client:
        yield client


def _check_folder(folder, expected):
    """Every output with pcpconvert's bytes, and nothing else in the folder (no temporary file either)."""
    assert sorted(os.listdir(folder)) == sorted(expected)
    for name, data in expected.items():
        assert (folder / name).read_bytes() == data, name


def test_pictures_convert_to_pcpconvert_bytes(client, pictures, tmp_path):
    paths, expected = pictures
    report = paircoded.dask.convert(paths, tmp_path, client, batch_size=8)
    assert [picture.input for picture in report] == paths
    assert {picture.status for picture in report} == {CONVERTED}, report.failed[:3]
    assert report.summary() == f"{COUNT} converted, 0 skipped, 0 failed"
    _check_folder(tmp_path, expected)


@pytest.mark.parametrize("allowed_failures", [3, 0], ids=["task run again", "batch split"])
def test_a_worker_killed_mid_batch_loses_nothing(client, pictures, tmp_path, allowed_failures):
    # With the scheduler's default, a task whose worker died runs again
    # elsewhere; allowed no failure, it fails at once and the engine runs
    # each of its pictures on its own.
    paths, expected = pictures
    batch_size = 4
    default = client.run_on_scheduler(lambda dask_scheduler: dask_scheduler.allowed_failures)
    client.run_on_scheduler(lambda dask_scheduler: setattr(dask_scheduler, "allowed_failures", allowed_failures))
    pids = client.run(os.getpid)
    done = {}

    def convert():
        with distributed.get_task_stream(client) as stream:
            done["report"] = paircoded.dask.convert(paths, tmp_path, client, batch_size=batch_size)
        # Distinct tasks: one whose finished result died with the worker is
        # run again under the same key, and shows in the stream twice.
        done["tasks"] = len({entry["key"] for entry in stream.data})

    running = threading.Thread(target=convert)
    try:
        running.start()
        deadline = time.monotonic() + 120
        while len(os.listdir(tmp_path)) < COUNT // 5 and time.monotonic() < deadline:
            time.sleep(0.005)
        victim = sorted(pids.values())[0]
        os.kill(victim, signal.SIGKILL)
        written_at_kill = len(os.listdir(tmp_path))
        running.join(240)
    finally:
        client.run_on_scheduler(lambda dask_scheduler: setattr(dask_scheduler, "allowed_failures", default))
    assert not running.is_alive()
    assert written_at_kill < COUNT, "the batch ended before the worker was killed"
    report = done["report"]
    # Each picture once in the report, converted; each output whole and
    # pcpconvert's; nothing partial left beside them.
    assert sorted(picture.input for picture in report) == sorted(paths)
    assert {picture.status for picture in report} == {CONVERTED}, report.failed[:3]
    _check_folder(tmp_path, expected)
    batches = COUNT // batch_size
    if allowed_failures:
        assert done["tasks"] == batches
    else:
        assert done["tasks"] > batches, "no batch was split"
    # The worker did die, and its nanny started another.
    client.wait_for_workers(2, timeout=60)
    assert victim not in client.run(os.getpid).values()


def test_failures_refusals_and_skips(client, pictures, tmp_path):
    paths, expected = pictures
    inputs = tmp_path / "in"
    inputs.mkdir()
    (inputs / "damaged.jpg").write_bytes(b"\xff\xd8\xff\xe0" + bytes(300))
    (inputs / "text.jpg").write_text("not a picture\n")
    for name in ("twin.png", "twin.jpg"):
        Image.open(paths[0]).save(inputs / name)
    out = tmp_path / "out"
    out.mkdir()
    (out / "photo-002.pcp").write_text("a note, not a picture\n")
    given = [paths[0], str(inputs / "damaged.jpg"), paths[1], str(inputs / "missing.jpg"), str(inputs / "twin.png"),
             str(inputs / "twin.jpg"), paths[2], str(inputs / "text.jpg"), paths[0]]
    report = paircoded.dask.convert(given, out, client, batch_size=2)
    by_name = {os.path.basename(picture.input): picture for picture in report}
    assert len(report) == len(given) - 1  # the one given twice is converted once
    assert [by_name[n].status for n in ("photo-000.jpg", "photo-001.jpg")] == [CONVERTED, CONVERTED]
    for name in ("damaged.jpg", "missing.jpg", "text.jpg", "twin.png", "twin.jpg", "photo-002.jpg"):
        assert by_name[name].status == FAILED and by_name[name].message, by_name[name]
    assert "would both be written to" in by_name["twin.png"].message
    assert "keep_extension=True" in by_name["twin.jpg"].message
    assert "not a pair-coded picture; use force=True" in by_name["photo-002.jpg"].message
    assert (out / "photo-002.pcp").read_text() == "a note, not a picture\n"
    assert not (out / "damaged.pcp").exists() and not (out / "text.pcp").exists()

    again = paircoded.dask.convert([paths[0], paths[2]], out, client, skip_existing=True, force=True)
    assert [picture.status for picture in again] == [SKIPPED, SKIPPED]
    forced = paircoded.dask.convert([paths[2]], out, client, force=True)
    assert forced[0].status == CONVERTED and (out / "photo-002.pcp").read_bytes() == expected["photo-002.pcp"]
    kept = paircoded.dask.convert([str(inputs / "twin.png"), str(inputs / "twin.jpg")], out, client,
                                  keep_extension=True)
    assert [picture.output for picture in kept] == [f"{out}/twin.png.pcp", f"{out}/twin.jpg.pcp"]
    assert {picture.status for picture in kept} == {CONVERTED}


def test_globs_urls_options_and_the_current_client(client, pictures, tmp_path, pcpconvert):
    paths, expected = pictures
    folder = os.path.dirname(paths[0])
    # A glob, through fsspec's URLs, taking the current client; with options.
    with distributed.get_task_stream(client) as stream:
        report = paircoded.dask.convert(f"file://{folder}/photo-00*.jpg", f"file://{tmp_path}/out", fit="pad",
                                        background="white")
    assert stream.data, "no task ran on the current client"
    assert len(report) == 10 and {picture.status for picture in report} == {CONVERTED}
    for picture in report:
        name = os.path.basename(picture.output)
        source = os.path.join(folder, name[:-4] + ".jpg")
        assert (tmp_path / "out" / name).read_bytes() == pcpconvert(source, fit="pad", background="white")
    local = paircoded.dask.convert(os.path.join(folder, "photo-01[01].jpg"), tmp_path / "local", client)
    assert [os.path.basename(picture.input) for picture in local] == ["photo-010.jpg", "photo-011.jpg"]

    with pytest.raises(paircoded.Error) as caught:
        paircoded.dask.convert(os.path.join(folder, "nothing-*.png"), tmp_path / "none", client)
    assert caught.value.code == paircoded.ErrorCode.ARGUMENT
    with pytest.raises(paircoded.Error):
        paircoded.dask.convert(paths[:1], tmp_path / "none", client, fit="squash")
    with pytest.raises(paircoded.Error):
        paircoded.dask.convert(paths[:1], tmp_path / "none", client, batch_size=0)
    assert not (tmp_path / "none").exists()
