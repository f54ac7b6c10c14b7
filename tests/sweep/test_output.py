# SPDX-License-Identifier: GPL-3.0-or-later
"""What the commands print: a reader that goes away (status | head) ends
them quietly, a directory that is no experiment is said in one line."""

import os
import subprocess
import sys

import pytest

from conftest import EXAMPLES, TOOL, one_line_error, sweep, with_tessara_on_path

SMALL = ("base %s\nset nb_periodes_de_vie 1\nvary taux_mutation 5 20\nreplicates 1\nseed 3\n"
         % os.path.join(EXAMPLES, "optimiseur_bits.tso"))


@pytest.mark.parametrize("command", [["status", "exp"], ["prepare", "exp.txt", "other"], ["collect", "exp"]])
def test_a_closed_pipe_ends_quietly(tmp_path, command):
    (tmp_path / "exp.txt").write_text(SMALL)
    sweep("prepare", "exp.txt", cwd=tmp_path)
    reader, writer = os.pipe()
    os.close(reader)
    try:
        # Output buffered as it is by default, not line by line.
        env = with_tessara_on_path({k: v for k, v in os.environ.items() if k != "PYTHONUNBUFFERED"})
        r = subprocess.run([sys.executable, TOOL] + command, cwd=tmp_path, stdout=writer, stderr=subprocess.PIPE,
                           text=True, env=env)
    finally:
        os.close(writer)
    assert (r.returncode, r.stderr) == (141, "")


@pytest.mark.parametrize("command", ["status", "run", "collect", "slurm"])
def test_a_directory_that_is_no_experiment_is_said_so(tmp_path, command):
    one_line_error(sweep(command, tmp_path, check=False), "%s is not a prepared experiment (no manifest.csv)" % tmp_path)
