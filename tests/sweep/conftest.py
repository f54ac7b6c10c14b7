# SPDX-License-Identifier: GPL-3.0-or-later
"""Shared pieces of the sweep tests: the tool, the real tessara, one experiment."""

import contextlib
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TOOL = os.path.join(ROOT, "tools", "sweep", "tessara-sweep")
sys.path.insert(0, os.path.dirname(TOOL))  # the tool's package, for tests that read as it reads
EXAMPLES = os.path.join(ROOT, "examples")
TESSARA = os.environ.get("TESSARA_BIN", os.path.join(ROOT, "build", "src", "tessara"))
# Set by scripts/ci-sweep.sh: a missing engine fails the tests instead of skipping them.
REQUIRE_ENGINES = os.environ.get("TESSARA_SWEEP_REQUIRE_ENGINES") == "1"

# 2 x 2 x 3 runs of the exchange scenario, small and long enough (about a
# second each) that a run can be killed while it computes.
EXPERIMENT = """\
# exchange with return: mutation rate x largest offer
base        {base}
set         taille_max_population 100
set         nb_periodes_de_vie 1500
set         sauve_periode 10       # one curve line every 10 years
set         photo_periode 0
vary        taux_mutation 5 20
vary        parametre1 10 40       # largest offer
replicates  3
seed        2024
"""

TABLES = ("runs.csv", "curves.csv", "summary.csv")


def with_tessara_on_path(env=None):
    """The environment (os.environ by default) with the tested tessara first
    on PATH: the tool finds it there when no --tessara names it."""
    env = dict(os.environ if env is None else env)
    env["PATH"] = os.path.dirname(TESSARA) + os.pathsep + env.get("PATH", "")
    return env


def sweep(*args, check=True, **kwargs):
    """Runs tessara-sweep; returns the completed process (text output)."""
    kwargs["env"] = with_tessara_on_path(kwargs.get("env"))
    r = subprocess.run([sys.executable, TOOL] + [str(a) for a in args], capture_output=True, text=True, **kwargs)
    if check and r.returncode != 0:
        raise AssertionError("tessara-sweep %s: exit %d\n%s%s" % (" ".join(map(str, args)), r.returncode,
                                                                  r.stdout, r.stderr))
    return r


def write_experiment(folder, text=None):
    path = os.path.join(folder, "echange.exp")
    with open(path, "w") as f:
        f.write(text if text is not None else EXPERIMENT.format(base=os.path.join(EXAMPLES, "scenario3_echange.tso")))
    return path


def need(program):
    from shutil import which
    if which(program) is None:
        if REQUIRE_ENGINES:
            pytest.fail("%s is not installed" % program)
        pytest.skip("%s is not installed (scripts/ci-sweep.sh installs it)" % program)


@contextlib.contextmanager
def unwritable(path):
    """path made unwritable for the block, even for root (the immutable attribute)."""
    if os.geteuid() != 0:
        os.chmod(path, 0o555)
        try:
            yield
        finally:
            os.chmod(path, 0o755)
        return
    made = subprocess.run(["chattr", "+i", str(path)], capture_output=True, text=True)
    if made.returncode != 0:
        pytest.skip("cannot make %s immutable: %s" % (path, made.stderr.strip()))
    try:
        yield
    finally:
        subprocess.run(["chattr", "-i", str(path)], check=True)


def fake_tessara(folder, keys="", columns="", elsewise='exec "$real" "$@"'):
    """A tessara that answers --cles and --colonnes with the real one's tables
    changed by these sed scripts, and does the rest as the real one does."""
    script = folder / "tessara"
    script.write_text("""#!/bin/bash
set -o pipefail
real=%s
case "$1" in
  --cles) "$real" "$@" | sed -e '%s' ;;
  --colonnes) "$real" "$@" | sed -e '%s' ;;
  *) %s ;;
esac
""" % (TESSARA, keys, columns, elsewise))
    script.chmod(0o755)
    return script


def one_line_error(r, *parts):
    """The tool failed with one line on stderr holding each of parts, no traceback."""
    assert r.returncode == 2, (r.returncode, r.stdout, r.stderr)
    assert r.stderr.startswith("tessara-sweep: ") and r.stderr.count("\n") == 1, r.stderr
    for part in parts:
        assert part in r.stderr, (part, r.stderr)


def tables(experiment_dir):
    result = {}
    for name in TABLES:
        with open(os.path.join(experiment_dir, "results", name), "rb") as f:
            result[name] = f.read()
    return result


@pytest.fixture(scope="session")
def parallel_sweep(tmp_path_factory):
    """The experiment prepared, run through GNU parallel and collected."""
    need("parallel")
    folder = str(tmp_path_factory.mktemp("parallel"))
    exp = os.path.join(folder, "exp")
    sweep("prepare", write_experiment(folder), exp)
    run = sweep("run", exp, "--jobs", 2, "--tessara", TESSARA)
    sweep("collect", exp)
    return exp, run
