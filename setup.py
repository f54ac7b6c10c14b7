# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds what `pip install .` installs: the C++ core and the module's
compiled half with CMake (the project's own CMakeLists.txt, without the
window and the tests), for the Python running the build.

    tessara/            the module (src/python/tessara), with _tessara,
                        examples/ (the example files, tessara.examples) and
                        dev/ (the CMake package: include/, lib/cmake/tessara)
    tessara_sweep/      the experiment tool (tools/sweep/tessara_sweep)
    bin/tessara         the program, headless, beside bin/tessara-sweep and
    bin/tessara-sweep-run   the program that runs one run of a sweep

The version is the project's (CMakeLists.txt). CMAKE_BUILD_PARALLEL_LEVEL
sets the number of compile jobs (default: the processors).
"""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

ROOT = os.path.dirname(os.path.abspath(__file__))
# Beside the CMake builds of scripts/setup.sh, never inside them.
BUILD = "build-python"
# Where the build leaves the programs for the wheel's bin/ (relative, as
# setuptools wants data files).
PROGRAMS = os.path.join(BUILD, "programs")
NAMES = ["tessara", "tessara-sweep-run"]


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(tessara\b[^)]*\bVERSION\s+([0-9.]+)", f.read()).group(1)


# tessara.examples: the example files, as CMake puts them beside the module.
EXEMPLES = (".tso", ".exp", ".py", ".ipynb", ".cpp", "CMakeLists.txt")


class WithExamples(build_py):
    """The package with the example files in tessara/examples/."""

    def run(self):
        super().run()
        source = os.path.join(ROOT, "examples")
        cible = os.path.join(self.build_lib, "tessara", "examples")
        for dossier, _, fichiers in os.walk(source):
            for f in fichiers:
                if f.endswith(EXEMPLES) and (f != "CMakeLists.txt" or dossier != source):
                    relatif = os.path.relpath(os.path.join(dossier, f), source)
                    os.makedirs(os.path.dirname(os.path.join(cible, relatif)), exist_ok=True)
                    self.copy_file(os.path.join(dossier, f), os.path.join(cible, relatif))


class CMakeBuild(build_ext):
    """The extension and the program from one CMake build."""

    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        os.makedirs(build, exist_ok=True)
        configure = ["cmake", "-S", ROOT, "-B", build,
                     "-DCMAKE_BUILD_TYPE=Release",
                     "-DTESSARA_GUI=OFF", "-DTESSARA_TESTS=OFF", "-DTESSARA_PYTHON_MODULE=ON",
                     "-DPython3_EXECUTABLE=" + sys.executable]
        try:
            import pybind11
            configure.append("-Dpybind11_DIR=" + pybind11.get_cmake_dir())
        except ImportError:
            pass  # Debian's pybind11-dev: CMake finds it in /usr
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build, "--target", "_tessara", *NAMES, "--parallel", jobs])

        module = [f for f in os.listdir(os.path.join(build, "python", "tessara")) if f.startswith("_tessara.")]
        if len(module) != 1:
            raise RuntimeError("the CMake build left %s for the module's compiled half" % (module or "nothing"))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(build, "python", "tessara", module[0]), target)
        # The CMake package for scenario modules and embedding programs
        # (headers, archives, tessaraConfig.cmake), beside the module:
        # -DCMAKE_PREFIX_PATH=<the module's directory>/dev finds it.
        subprocess.check_call(["cmake", "--install", build, "--component", "dev", "--strip",
                               "--prefix", os.path.join(os.path.dirname(target), "dev")])
        os.makedirs(os.path.join(ROOT, PROGRAMS), exist_ok=True)
        for name in NAMES:
            shutil.copy2(os.path.join(build, "src", name), os.path.join(ROOT, PROGRAMS, name))


setup(
    version=version(),
    packages=["tessara", "tessara.examples", "tessara_sweep"],
    package_dir={"tessara": "src/python/tessara", "tessara_sweep": "tools/sweep/tessara_sweep"},
    package_data={"tessara": ["*.pyi", "py.typed"]},
    ext_modules=[Extension("tessara._tessara", sources=[])],
    cmdclass={"build_ext": CMakeBuild, "build_py": WithExamples},
    data_files=[("bin", [os.path.join(PROGRAMS, name) for name in NAMES])],
    options={"build": {"build_base": BUILD}},
    zip_safe=False,
)
