"""The package's build: the Python files, and a copy of the shared library that CMake builds from this source tree.

The library's version is the package's, read from the C header where it
is stated. CMAKE_BUILD_PARALLEL_LEVEL sets how many compilers run at once
(default: one per core).
"""

import os
import pathlib
import re
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

PACKAGE_DIR = pathlib.Path(__file__).resolve().parent
SOURCE_DIR = PACKAGE_DIR.parent
HEADER = SOURCE_DIR / "include" / "paircoded" / "paircoded.h"
SONAME = "libpaircoded.so.2"


def version():
    if not HEADER.exists():
        raise SystemExit(f"{HEADER} is missing: the package is built from the project's source tree (pip install ./python)")
    return re.search(r'^#define PCP_VERSION_STRING "([0-9.]+)"', HEADER.read_text(), re.MULTILINE).group(1)


class BuildWithLibrary(build_py):
    """Builds the shared library alone (no programs, no tests) and puts it into the package under its SONAME."""

    def run(self):
        super().run()
        build = pathlib.Path(self.get_finalized_command("build").build_temp) / "library"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "-S", str(SOURCE_DIR), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                        "-DPCP_BUILD_TESTS=OFF", "-DPCP_BUILD_DESKTOP=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "--target", "paircoded", "--parallel", jobs], check=True,
                       stdout=subprocess.DEVNULL)
        target = pathlib.Path(self.build_lib) / "paircoded" / SONAME
        shutil.copyfile(os.path.realpath(build / SONAME), target)
        os.chmod(target, 0o755)


class WithLibrary(Distribution):
    """A wheel for this system: it holds a compiled library."""

    def has_ext_modules(self):
        return True


setup(version=version(), cmdclass={"build_py": BuildWithLibrary}, distclass=WithLibrary)
