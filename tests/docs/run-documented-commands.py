#!/usr/bin/python3
"""Runs every command that the documents show, as a reader types it.

  tests/docs/run-documented-commands.py [--check] [--keep] [DOCUMENT...]

The documents are README.md, docs/*.md and samples/README.md (or the ones
named, read from the working tree). The rules, which docs/layout.md states
for whoever writes a document:

- Every fenced block names its language. ```sh, ```bash, ```shell and
  ```console hold commands (in a console block, the lines that start with
  "$ "); any other name (text, c, cpp, cmake, ini, bat) holds something else.
- A block of commands runs unless the nearest line above its fence that is
  not blank is "<!-- not run: REASON -->"; the reason is printed.
- The blocks run in one fresh clone of HEAD, document after document
  (README.md first), each in a bash of its own started in the clone's root
  folder with -e and pipefail and no standard input. HOME is a scratch
  folder, and ~/.local/bin comes first on the PATH, as Debian's and Ubuntu's
  login shells put it once the folder exists.
- A block fails the run when any of its commands fails, or when a file it
  names is missing after it ran: a path into the repository (its first
  folder is one of the repository's) or below ~/. Repository paths in
  blocks that are not run, and those written as code in the text (ending in
  a file's extension or in "/"), must exist too.

--check applies the rules that need no run (languages, markers, repository
paths) to the working tree and runs nothing.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SHELL_LANGUAGES = {"sh", "bash", "shell", "console"}
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})\s*([^\s`]*)")
MARKER = re.compile(r"^\s*<!--\s*not run:(.*?)-->\s*$")
ANY_MARKER = re.compile(r"^\s*<!--\s*not run\b")
INLINE_CODE = re.compile(r"(`+)(.+?)\1")
# Words of a command or a code span: what lies between blanks, quotes and
# the shell's operators; an option's value after "=" is a word of its own.
WORD = re.compile(r"[^\s'\"`;|&()<>=,]+")
BLOCK_TIMEOUT = 900


class Block:
    def __init__(self, document, line, language, text, reason):
        self.document = document
        self.line = line  # of the opening fence, counted from 1
        self.language = language
        self.text = text
        self.reason = reason  # why it is not run; None when it runs

    @property
    def where(self):
        return "%s:%d" % (self.document, self.line)

    def commands(self):
        """The text that bash runs: a console block's "$ " lines (and their
        continuation lines), any other block whole."""
        if self.language != "console":
            return self.text
        commands, continued = [], False
        for line in self.text.splitlines():
            if line.startswith("$ ") or continued:
                commands.append(line[2:] if line.startswith("$ ") and not continued else line)
                continued = line.endswith("\\")
        return "\n".join(commands) + "\n"


def parse(document, text, faults):
    """The fenced blocks of a document, and the prose outside them. A fault
    of form is added to faults."""
    blocks, prose = [], []
    lines = text.splitlines()
    used_markers = set()
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            prose.append(lines[i])
            i += 1
            continue
        opening, language = fence.group(2), fence.group(3).lower()
        start = i
        body = []
        i += 1
        while i < len(lines):
            closing = lines[i].strip()
            if closing.startswith(opening[0] * len(opening)) and closing.strip(opening[0]) == "":
                break
            body.append(lines[i][len(fence.group(1)):] if lines[i].startswith(fence.group(1)) else lines[i])
            i += 1
        if i == len(lines):
            faults.append("%s:%d: a fenced block that never ends" % (document, start + 1))
        i += 1
        above = start - 1
        while above >= 0 and not lines[above].strip():
            above -= 1
        marker = MARKER.match(lines[above]) if above >= 0 else None
        reason = None
        if marker:
            used_markers.add(above)
            reason = marker.group(1).strip()
            if not reason:
                faults.append("%s:%d: 'not run' without a reason" % (document, above + 1))
        if not language:
            faults.append("%s:%d: a fenced block without a language: sh for commands that run, "
                          "text (or the language it is in) for anything else" % (document, start + 1))
            continue
        if marker and language not in SHELL_LANGUAGES:
            faults.append("%s:%d: 'not run' above a %s block, which holds no commands" %
                          (document, above + 1, language))
        block = Block(document, start + 1, language, "\n".join(body) + "\n", reason)
        if language == "console" and not block.commands().strip():
            faults.append("%s:%d: a console block without a line that starts with '$ '" % (document, start + 1))
        blocks.append(block)
    for number, line in enumerate(lines):
        if ANY_MARKER.search(line) and number not in used_markers:
            faults.append("%s:%d: a 'not run' marker that stands above no block, or is not written "
                          "'<!-- not run: REASON -->' on a line of its own" % (document, number + 1))
    return blocks, "\n".join(prose)


def tracked_folders(tree):
    listed = subprocess.run(["git", "-C", tree, "ls-files", "-z"], check=True, capture_output=True).stdout
    return {name.split("/", 1)[0] for name in listed.decode().split("\0") if "/" in name}


def named_paths(text, folders, code_span=False):
    """The repository paths among the words of a command or a code span; of
    a code span only those that look like a file or a folder."""
    paths = []
    for word in WORD.findall(text):
        if any(c in word for c in "$%{}\\[]"):
            continue
        while word.startswith("./"):
            word = word[2:]
        word = word.rstrip(".:") if word not in (".", "..") else word
        first = word.split("/", 1)[0]
        if "/" not in word or first not in folders:
            continue
        if code_span and not (word.endswith("/") or "." in word.rsplit("/", 1)[-1]):
            continue
        paths.append(word)
    return paths


def home_paths(text):
    return [word for word in WORD.findall(text) if word.startswith("~/") and not any(c in word for c in "$%{}\\")]


def exists(path):
    return bool(glob.glob(path)) if any(c in path for c in "*?[") else os.path.lexists(path)


def missing_paths(block_or_text, tree, folders, home=None, code_span=False):
    text = block_or_text
    missing = [p for p in named_paths(text, folders, code_span) if not exists(os.path.join(tree, p))]
    if home is not None:
        missing += [p for p in home_paths(text) if not exists(os.path.join(home, p[2:]))]
    return missing


def read_documents(names):
    """(document, text) for each document, from the working tree (a name is
    relative to the repository's root, or a path of its own)."""
    documents = []
    for name in names:
        with open(os.path.join(ROOT, name), encoding="utf-8") as file:
            documents.append((name, file.read()))
    return documents


def in_repository(name):
    path = os.path.realpath(os.path.join(ROOT, name))
    return path.startswith(ROOT + os.sep)


def default_documents():
    docs = sorted(os.path.join("docs", name) for name in os.listdir(os.path.join(ROOT, "docs"))
                  if name.endswith(".md"))
    return ["README.md"] + docs + ["samples/README.md"]


def environment(home):
    env = dict(os.environ)
    for variable in ("PKG_CONFIG_PATH", "CMAKE_PREFIX_PATH", "LD_LIBRARY_PATH", "GDK_PIXBUF_MODULE_FILE",
                     "XDG_DATA_HOME", "MANPATH", "CDPATH", "BASH_ENV", "ENV"):
        env.pop(variable, None)
    env["HOME"] = home
    env["PATH"] = os.path.join(home, ".local", "bin") + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


def run_block(block, clone, env, log):
    start = time.monotonic()
    with open(log, "wb") as output:
        try:
            status = subprocess.run(["bash", "--noprofile", "--norc", "-e", "-o", "pipefail", "-c",
                                     block.commands()],
                                    cwd=clone, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=subprocess.STDOUT, timeout=BLOCK_TIMEOUT).returncode
        except subprocess.TimeoutExpired:
            status = None
    return status, time.monotonic() - start


def tail(log, lines=40):
    with open(log, "rb") as file:
        text = file.read().decode(errors="replace").splitlines()
    return "\n".join("    | " + line for line in text[-lines:])


def main():
    parser = argparse.ArgumentParser(description="Runs the commands that the documents show.")
    parser.add_argument("--check", action="store_true", help="check the documents' form and paths, run nothing")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("documents", nargs="*",
                        help="documents to run (relative to the repository's root; default: all)")
    arguments = parser.parse_args()
    names = arguments.documents or default_documents()

    faults = []
    parsed = []
    for name, text in read_documents(names):
        blocks, prose = parse(name, text, faults)
        parsed.append((name, blocks, prose))

    if arguments.check:
        folders = tracked_folders(ROOT)
        for name, blocks, prose in parsed:
            for block in blocks:
                if block.language in SHELL_LANGUAGES:
                    for path in missing_paths(block.commands(), ROOT, folders):
                        faults.append("%s: names %s, which the repository lacks" % (block.where, path))
            for span in INLINE_CODE.finditer(prose):
                for path in missing_paths(span.group(2), ROOT, folders, code_span=True):
                    faults.append("%s: names %s in the text, which the repository lacks" % (name, path))
        shells = [b for _, blocks, _ in parsed for b in blocks if b.language in SHELL_LANGUAGES]
        for fault in faults:
            print(fault, file=sys.stderr)
        print("%d documents, %d blocks of commands (%d marked not run): %s" %
              (len(parsed), len(shells), sum(b.reason is not None for b in shells),
               "%d faults" % len(faults) if faults else "in order"))
        return 1 if faults else 0

    if faults:
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1

    work = tempfile.mkdtemp(prefix="pcp-documented-commands.")
    try:
        clone = os.path.join(work, "clone")
        home = os.path.join(work, "home")
        os.mkdir(home)
        head = subprocess.run(["git", "-C", ROOT, "rev-parse", "HEAD"], check=True, capture_output=True,
                              text=True).stdout.strip()
        subprocess.run(["git", "clone", "-q", "--no-checkout", ROOT, clone], check=True)
        subprocess.run(["git", "-C", clone, "checkout", "-q", "--detach", head], check=True)
        print("== a fresh clone of %s in %s" % (head[:12], clone))
        if arguments.documents:
            # Named documents are taken as they stand in the working tree,
            # so that an edit can be tried before it is committed.
            for name in names:
                if in_repository(name):
                    shutil.copyfile(os.path.join(ROOT, name), os.path.join(clone, os.path.relpath(
                        os.path.realpath(os.path.join(ROOT, name)), ROOT)))
        folders = tracked_folders(clone)
        env = environment(home)

        ran, skipped, failed = [], [], []
        for name, blocks, prose in parsed:
            for span in INLINE_CODE.finditer(prose):
                for path in missing_paths(span.group(2), clone, folders, code_span=True):
                    failed.append("%s: names %s in the text, which the repository lacks" % (name, path))
            for number, block in enumerate(b for b in blocks if b.language in SHELL_LANGUAGES):
                if block.reason is not None:
                    skipped.append(block)
                    print("-- %s: not run: %s" % (block.where, block.reason))
                    for path in missing_paths(block.commands(), clone, folders):
                        failed.append("%s: names %s, which the repository lacks" % (block.where, path))
                    continue
                log = os.path.join(work, "%s-%d.log" % (name.replace("/", "_"), number))
                print("== %s" % block.where, flush=True)
                for line in block.commands().rstrip("\n").splitlines():
                    print("   %s" % line)
                status, seconds = run_block(block, clone, env, log)
                if status != 0:
                    why = ("did not end within %d s" % BLOCK_TIMEOUT if status is None
                           else "ended with status %d" % status)
                    failed.append("%s: %s:\n%s" % (block.where, why, tail(log)))
                    print("   FAILED: %s" % why)
                    continue
                missing = missing_paths(block.commands(), clone, folders, home=home)
                if missing:
                    failed.append("%s: names %s, which did not exist after it ran" %
                                  (block.where, ", ".join(missing)))
                    print("   FAILED: %s missing" % ", ".join(missing))
                    continue
                ran.append(block)
                print("   ok, %.1f s" % seconds)

        print("\n%d blocks of commands run; %d not run:" % (len(ran), len(skipped)))
        for block in skipped:
            print("  %s: %s" % (block.where, block.reason))
        if failed:
            print("\n%d failed:" % len(failed), file=sys.stderr)
            for failure in failed:
                print("  " + failure, file=sys.stderr)
            return 1
        print("Every documented command that runs here ran.")
        return 0
    finally:
        if arguments.keep:
            print("kept: %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
