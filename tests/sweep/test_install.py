# SPDX-License-Identifier: GPL-3.0-or-later
"""Installed, tessara-sweep stands beside tessara and finds it there."""

import json
import os
import shutil
import subprocess
import sys

import pytest

from conftest import EXAMPLES, TOOL, need, with_tessara_on_path


def test_installed_tool_runs_the_installed_tessara(tmp_path):
    build = os.environ.get("TESSARA_BUILD_DIR")
    if not build:
        pytest.skip("run from CTest, which names the build directory")
    need("parallel")
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--install", build, "--prefix", prefix],
                   check=True, capture_output=True)
    tool = prefix / "bin" / "tessara-sweep"
    assert (prefix / "bin" / "tessara").is_file()
    (tmp_path / "exp.txt").write_text("base %s\nset nb_periodes_de_vie 3\nvary taux_mutation 5 20\n"
                                      "replicates 1\nseed 1\n" % os.path.join(EXAMPLES, "optimiseur_bits.tso"))
    env = dict(os.environ, PATH="/usr/bin:/bin")  # no other tessara to be found
    subprocess.run([tool, "prepare", "exp.txt"], cwd=tmp_path, check=True, env=env, capture_output=True)
    r = subprocess.run([tool, "run", "exp", "--jobs", "1"], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    assert str(prefix / "bin" / "tessara") in (tmp_path / "exp" / "runs" / "0001" / "sweep-result.json").read_text()
    subprocess.run([tool, "collect", "exp"], cwd=tmp_path, check=True, env=env, capture_output=True)
    side = json.loads((tmp_path / "exp" / "results" / "collect.json").read_text())
    assert side["tessara_version"] and side["tessara_version"][0].isdigit()


def test_the_source_tree_is_left_as_it_was(tmp_path):
    # A copy of the tool as it stands in the source tree, run there.
    tool = tmp_path / "sweep"
    shutil.copytree(os.path.dirname(TOOL), tool, ignore=shutil.ignore_patterns("__pycache__"))
    before = sorted(p for p, _, _ in os.walk(tool))
    (tmp_path / "exp.txt").write_text("base %s\nvary taux_mutation 5 20\nreplicates 1\nseed 1\n"
                                      % os.path.join(EXAMPLES, "optimiseur_bits.tso"))
    subprocess.run([sys.executable, tool / "tessara-sweep", "prepare", "exp.txt"], cwd=tmp_path, check=True,
                   capture_output=True, env=with_tessara_on_path(dict(os.environ, PYTHONDONTWRITEBYTECODE="")))
    assert sorted(p for p, _, _ in os.walk(tool)) == before
