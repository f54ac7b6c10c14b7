# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared pieces of the Python module's tests: the real tessara binary, the
reference cases, runs made by the binary to compare with."""

import os
import shutil
import subprocess
import threading

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REFERENCES = os.path.join(ROOT, "tests", "reference")
TESSARA = os.path.abspath(os.environ.get("TESSARA_BIN", os.path.join(ROOT, "build", "src", "tessara")))


def reference_tso(case):
    return os.path.join(REFERENCES, case, case + ".tso")


def with_seed(tso_text, seed):
    """The parameter file's text with its `graine` line set to `seed`."""
    lines = [l for l in tso_text.splitlines() if not l.startswith("graine ")]
    return "graine %d\n" % seed + "\n".join(lines) + "\n"


def run_binary(tso, directory):
    """Runs the tessara program on a copy of `tso` in `directory` (with a run
    log); returns the curve file's path."""
    os.makedirs(directory, exist_ok=True)
    copy = os.path.join(directory, os.path.basename(tso))
    if os.path.abspath(tso) != os.path.abspath(copy):
        shutil.copy(tso, copy)
    open(os.path.join(directory, "tessara.mem"), "a").close()
    r = subprocess.run([TESSARA, os.path.basename(copy)], cwd=directory, capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    return os.path.join(directory, os.path.basename(tso).split(".")[0] + ".tsd")


def in_threads(work, items):
    """Calls ``work(item)`` for each item, each in its own thread, all at
    once; returns the exceptions they raised."""
    start = threading.Barrier(len(items))
    failures = []

    def one(item):
        try:
            start.wait()
            work(item)
        except Exception as e:  # reported by the caller
            failures.append(e)

    threads = [threading.Thread(target=one, args=(item,)) for item in items]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return failures


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.fixture
def binary_run(tmp_path):
    """binary_run(case) -> the curve file the program writes for a reference case."""
    return lambda case: run_binary(reference_tso(case), str(tmp_path / ("binary-" + case)))
