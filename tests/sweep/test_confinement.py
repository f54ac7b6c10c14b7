# SPDX-License-Identifier: GPL-3.0-or-later
"""Whatever its manifest says and whatever links it holds, an experiment's
commands write and remove nothing outside its directory; a run directory
that cannot be written is one run that does not start, with a message."""

import json
import os
import shutil

import pytest

from conftest import EXAMPLES, TESSARA, need, one_line_error, sweep, unwritable

SMALL = ("base %s\nset nb_periodes_de_vie 1\nvary taux_mutation 5 20\nreplicates 1\nseed 3\n"
         % os.path.join(EXAMPLES, "optimiseur_bits.tso"))


def snapshot(folder):
    """Every entry under folder: links as their target, files as their bytes."""
    seen = {}
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            if os.path.islink(path):
                seen[path] = "-> " + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    seen[path] = f.read()
            else:
                seen[path] = "dir"
    return seen


def manifest_names_outside(exp, outside):
    with open(os.path.join(exp, "manifest.csv")) as f:
        text = f.read()
    with open(os.path.join(exp, "manifest.csv"), "w") as f:
        f.write(text.replace(",runs/0001\n", ",../outside\n"))


def link_out(name):
    """The experiment's directory `name` moved outside, a link left in its place."""
    def link_out(exp, outside):
        moved = os.path.join(outside, os.path.basename(name))
        shutil.move(os.path.join(exp, name), moved)
        os.symlink(moved, os.path.join(exp, name))
    return link_out


def stdout_links_to_the_canary(exp, outside):
    os.symlink(os.path.join(outside, "canary.txt"), os.path.join(exp, "runs", "0001", "stdout.txt"))


RUN = ["run", "--jobs", 1, "--tessara", TESSARA]
# (what is done to the experiment, command, exit status, what it says)
CASES = [
    (manifest_names_outside, RUN, 2, "manifest.csv:2: run 1 has the directory '../outside', not runs/0001"),
    (manifest_names_outside, ["status"], 2, "manifest.csv:2: run 1 has the directory '../outside'"),
    (manifest_names_outside, ["collect"], 2, "manifest.csv:2: run 1 has the directory '../outside'"),
    (link_out("runs/0002"), RUN, 1, "tessara-sweep-run: %(exp)s/runs/0002: Not a directory"),
    (link_out("runs"), ["status"], 2, "%(exp)s/runs is not a directory (a symbolic link or a file)"),
    (link_out("results"), ["collect"], 2, "%(exp)s/results is not a directory (a symbolic link or a file)"),
    (link_out("parallel"), RUN, 2, "%(exp)s/parallel is not a directory (a symbolic link or a file)"),
    (link_out("slurm"), ["slurm", "--dry-run", "--tessara", TESSARA], 2, "%(exp)s/slurm is not a directory"),
    (stdout_links_to_the_canary, RUN, 0, "done 2 of 2 runs"),
]


@pytest.mark.parametrize("tamper,command,code,message", CASES,
                         ids=["%s-%s" % (t.__name__, c[0]) for t, c, _, _ in CASES])
def test_nothing_outside_the_experiment_is_touched(tmp_path, tamper, command, code, message):
    if command[0] == "run":
        need("parallel")
    (tmp_path / "exp.txt").write_text(SMALL)
    exp, outside = str(tmp_path / "exp"), str(tmp_path / "outside")
    sweep("prepare", "exp.txt", cwd=tmp_path)
    os.makedirs(outside)
    with open(os.path.join(outside, "canary.txt"), "w") as f:
        f.write("still here\n")
    for d in ("results", "parallel", "slurm"):
        os.makedirs(os.path.join(exp, d), exist_ok=True)
    tamper(exp, outside)
    before = snapshot(outside)

    r = sweep(command[0], exp, *command[1:], check=False)
    message %= {"exp": exp}
    if code == 2:
        one_line_error(r, message)
    else:
        assert r.returncode == code and message in r.stdout + r.stderr, r.stdout + r.stderr
        assert "Traceback" not in r.stderr
    assert snapshot(outside) == before


def test_a_run_directory_that_cannot_be_written_is_one_run_left(tmp_path):
    need("parallel")
    (tmp_path / "exp.txt").write_text(SMALL)
    sweep("prepare", "exp.txt", cwd=tmp_path)
    exp = str(tmp_path / "exp")
    with unwritable(os.path.join(exp, "runs", "0002")):
        r = sweep("run", exp, "--jobs", 1, "--tessara", TESSARA, check=False)
        status = sweep("status", exp, check=False).stdout
    assert r.returncode == 1 and "Traceback" not in r.stderr
    lines = [line for line in r.stderr.splitlines() if "runs/0002" in line]
    assert len(lines) == 1 and lines[0].startswith("tessara-sweep-run: %s/runs/0002/sweep-started.json.part: "
                                                   "cannot write: " % exp), r.stderr
    assert "done 1   failed 0   incomplete 0   running 0   not started 1" in status
    assert "done 2 of 2 runs" in sweep("run", exp, "--jobs", 1, "--tessara", TESSARA).stdout


def test_collect_runs_no_program_that_a_run_record_names(tmp_path):
    need("parallel")
    (tmp_path / "exp.txt").write_text(SMALL)
    sweep("prepare", "exp.txt", cwd=tmp_path)
    exp = str(tmp_path / "exp")
    sweep("run", exp, "--jobs", 1, "--tessara", TESSARA)
    # A record that names another program: collect asks its own tessara only.
    planted = tmp_path / "planted"
    planted.write_text("#!/bin/sh\ntouch %s\nexec %s \"$@\"\n" % (tmp_path / "it-ran", TESSARA))
    planted.chmod(0o755)
    record = os.path.join(exp, "runs", "0001", "sweep-result.json")
    with open(record) as f:
        text = f.read()
    with open(record, "w") as f:
        f.write(text.replace(json.dumps(os.path.realpath(TESSARA)), json.dumps(str(planted))))
    sweep("collect", exp)
    assert not (tmp_path / "it-ran").exists()
    with open(os.path.join(exp, "results", "collect.json")) as f:
        side = json.load(f)
    assert sorted(t["path"] for t in side["tessara"]) == sorted([str(planted), os.path.realpath(TESSARA)])
