"""Batches of pictures converted on a Dask cluster, one machine or many.

    import paircoded.dask
    report = paircoded.dask.convert("photos/**/*.jpg", "small", fit="pad")
    print(report.summary())          # 1000 converted, 0 skipped, 2 failed
    for picture in report.failed:
        print(picture.input, picture.message)

Each task converts a few pictures (`batch_size`) on a worker, reading and
writing through the library: the workers must see the inputs and the
output folder under the same names (a shared file system), or both are
fsspec URLs (s3://, gs://, ... where fsspec's file systems for them are
installed). A picture that fails is reported and never stops the others;
a worker that dies takes nothing with it: its pictures are converted
again elsewhere, and the writer leaves no partial file.
"""

import dataclasses
import glob
import os

import distributed

import paircoded
from ._library import MAX_FILE_SIZE, Error, ErrorCode
from ._options import make_options

try:
    from distributed import KilledWorker
except ImportError:  # before distributed 2023
    from distributed.scheduler import KilledWorker

CONVERTED = "converted"
SKIPPED = "skipped"
FAILED = "failed"
DEFAULT_BATCH_SIZE = 16


@dataclasses.dataclass(frozen=True)
class PictureReport:
    """What became of one input: its status is "converted", "skipped" or "failed"; a message says why."""

    input: str
    output: str
    status: str
    message: str = ""


class Report(list):
    """One PictureReport per input, in the order of the inputs."""

    def _with(self, status):
        return [picture for picture in self if picture.status == status]

    @property
    def converted(self):
        return self._with(CONVERTED)

    @property
    def skipped(self):
        return self._with(SKIPPED)

    @property
    def failed(self):
        return self._with(FAILED)

    def summary(self):
        return f"{len(self.converted)} converted, {len(self.skipped)} skipped, {len(self.failed)} failed"


def _is_url(name):
    return "://" in name


def _expand(inputs):
    """The input names: a glob pattern's matches, sorted, or the list as given."""
    if isinstance(inputs, (str, os.PathLike)):
        pattern = os.fspath(inputs)
        if _is_url(pattern):
            import fsspec
            filesystem, _, _ = fsspec.get_fs_token_paths(pattern)
            protocol = pattern.split("://", 1)[0]
            names = [protocol + "://" + path.split("://", 1)[-1] for path in filesystem.glob(pattern)]
        else:
            names = glob.glob(pattern, recursive=True)
        if not names:
            raise Error(ErrorCode.ARGUMENT, f"no file matches {pattern!r}")
        return sorted(names)
    names = [os.fspath(name) for name in inputs]
    if not all(isinstance(name, str) for name in names):
        raise Error(ErrorCode.ARGUMENT, "inputs are names of files (str or paths)")
    return names


def output_name(folder, name, keep_extension=False):
    """pcpconvert -o's name for an input: its file name, the last extension replaced by .pcp."""
    base = name.rstrip("/").rsplit("/", 1)[-1]
    if not keep_extension:
        stem, dot, _ = base.rpartition(".")
        if dot and stem.strip("."):
            base = stem
    return folder.rstrip("/") + "/" + base + ".pcp" if folder else base + ".pcp"


def _same_file_key(name):
    return name if _is_url(name) else os.path.realpath(name)


def _plan(names, out_folder, keep_extension):
    """Distinct inputs with their outputs, and the reports of those refused for sharing an output."""
    seen = set()
    distinct = []
    for name in names:
        key = _same_file_key(name)
        if key not in seen:  # given more than once: converted once
            seen.add(key)
            distinct.append(name)
    sharing = {}
    for name in distinct:
        sharing.setdefault(output_name(out_folder, name, keep_extension), []).append(name)
    planned, refused = [], {}
    for name in distinct:
        output = output_name(out_folder, name, keep_extension)
        group = sharing[output]
        if len(group) == 1:
            planned.append((name, output))
            continue
        listed = ", ".join(group[:-1]) + " and " + group[-1]
        message = (f"{listed} would {'both' if len(group) == 2 else 'all'} be written to {output}; "
                   f"{'neither' if len(group) == 2 else 'none of them'} is converted")
        if not keep_extension:
            message += " (keep_extension=True names them apart)"
        refused[name] = PictureReport(name, output, FAILED, message)
    return distinct, planned, refused


# ---- On the workers --------------------------------------------------------

def _open_url(name, mode):
    import fsspec
    return fsspec.open(name, mode)


def _existing_output(output):
    """None where the output may be written, else why not."""
    try:
        if _is_url(output):
            import fsspec
            filesystem, _, (path,) = fsspec.get_fs_token_paths(output)
            if not filesystem.exists(path):
                return None
            with filesystem.open(path, "rb") as file:
                data = file.read(MAX_FILE_SIZE + 1)
        else:
            if not os.path.lexists(output) or not os.path.isfile(output):
                return None  # a new name, a device or a pipe: written as the writer writes them
            with open(output, "rb") as file:
                data = file.read(MAX_FILE_SIZE + 1)
    except OSError as error:
        return f"{output} cannot be read to tell what it is ({error.strerror or error}); use force=True to replace it"
    if not data:
        return None
    try:
        paircoded.decode(data)
    except Error:
        return f"{output} is not a pair-coded picture; use force=True to replace it"
    return None


def _exists(output):
    if _is_url(output):
        import fsspec
        filesystem, _, (path,) = fsspec.get_fs_token_paths(output)
        return filesystem.exists(path)
    return os.path.lexists(output)


def _convert_one(name, output, options, skip_existing, force):
    if skip_existing and _exists(output):
        return SKIPPED, f"skipped, {output} exists"
    if not _is_url(name) and not _is_url(output) and os.path.exists(output) and os.path.samefile(name, output):
        return FAILED, f"{output} would replace the input {name}; an input is never replaced"
    if not force:
        refusal = _existing_output(output)
        if refusal:
            return FAILED, refusal
    if _is_url(name):
        with _open_url(name, "rb") as file:
            data = paircoded.encode(file.read(), **options)
    else:
        data = paircoded.encode(name, **options)
    if _is_url(output):
        with _open_url(output, "wb") as file:
            file.write(data)
    else:
        paircoded.write(output, data)
    return CONVERTED, ""


def convert_batch(pairs, options, skip_existing=False, force=False):
    """Converts (input, output) pairs in this process: a (status, message) for each, whatever befalls one."""
    outcomes = []
    for name, output in pairs:
        try:
            outcomes.append(_convert_one(name, output, options, skip_existing, force))
        except Error as error:
            outcomes.append((FAILED, str(error)))
        except OSError as error:
            outcomes.append((FAILED, f"{error.strerror or error}" + (f": {error.filename}" if error.filename else "")))
        except Exception as error:  # a fault of ours or of a file system's library: this picture only
            outcomes.append((FAILED, f"{type(error).__name__}: {error}"))
    return outcomes


# ---- On the client ---------------------------------------------------------

def _make_folder(folder):
    if _is_url(folder):
        import fsspec
        filesystem, _, (path,) = fsspec.get_fs_token_paths(folder)
        filesystem.makedirs(path, exist_ok=True)
    else:
        os.makedirs(folder, exist_ok=True)


def _absolute(name):
    return name if _is_url(name) else os.path.abspath(name)


def convert(inputs, out_folder, client=None, *, batch_size=DEFAULT_BATCH_SIZE, skip_existing=False, force=False,
            keep_extension=False, **options):
    """Converts pictures on a Dask cluster into `out_folder`, as `pcpconvert -o out_folder` names them.

    `inputs` is a list of file names or fsspec URLs, or one glob pattern
    ("photos/**/*.jpg"). `client` is a distributed.Client; None takes the
    current one, or else runs a cluster of this machine's cores for the
    call. The options are paircoded.encode's. `skip_existing` skips an
    output that exists (pcpconvert -n, to resume a batch); an existing
    output that is not a pair-coded picture is refused unless `force`. An
    input whose output name another input shares is refused, as pcpconvert
    refuses it; `keep_extension` names them photo.jpg.pcp and photo.png.pcp.
    Returns a Report: one PictureReport per distinct input, in order.
    """
    if not isinstance(batch_size, int) or batch_size < 1:
        raise Error(ErrorCode.ARGUMENT, f"batch_size is a number of pictures, 1 or more, not {batch_size!r}")
    make_options(**options)  # an unknown option or value fails here, before any work is sent
    out_folder = os.fspath(out_folder)
    names, planned, refused = _plan(_expand(inputs), out_folder, keep_extension)
    _make_folder(out_folder)
    if client is None:
        try:
            client = distributed.get_client()
        except ValueError:
            with distributed.LocalCluster(processes=True) as cluster, distributed.Client(cluster) as own:
                return convert(names, out_folder, own, batch_size=batch_size, skip_existing=skip_existing,
                               force=force, keep_extension=keep_extension, **options)
    outcomes = _run(client, planned, batch_size, options, skip_existing, force)
    report = Report()
    for name in names:
        report.append(refused.get(name) or outcomes[name])
    return report


def _run(client, planned, batch_size, options, skip_existing, force):
    """Runs the batches with a bounded number in flight; a batch whose worker died is split and run again."""
    queue = [planned[i:i + batch_size] for i in range(0, len(planned), batch_size)]
    queue.reverse()  # popped from the end: in order
    outcomes = {}
    in_flight = max(8, 4 * sum(client.nthreads().values()))
    batches = {}
    running = distributed.as_completed([])

    def submit():
        while queue and len(batches) < in_flight:
            batch = queue.pop()
            absolute = [(_absolute(name), _absolute(output)) for name, output in batch]
            future = client.submit(convert_batch, absolute, options, skip_existing, force, pure=False)
            batches[future.key] = batch
            running.add(future)

    submit()
    for future in running:
        batch = batches.pop(future.key)
        if future.status == "finished":
            results = future.result()
        else:
            error = future.exception()
            if isinstance(error, KilledWorker) and len(batch) > 1:
                # One of them may kill any process that reads it: each alone.
                queue.extend([pair] for pair in reversed(batch))
                submit()
                continue
            if isinstance(error, KilledWorker):
                message = "the worker converting it died each time it was tried"
            else:
                message = f"the task failed: {type(error).__name__}: {error}"
            results = [(FAILED, message)] * len(batch)
        for (name, output), (status, message) in zip(batch, results):
            outcomes[name] = PictureReport(name, output, status, message)
        submit()
    return outcomes
