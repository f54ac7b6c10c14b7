# SPDX-License-Identifier: GPL-3.0-or-later
"""Sweeps through the real GNU parallel: every run done, each replays alone,
a run killed mid-way is seen by status and redone alone by the next run."""

import csv
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from fractions import Fraction

import pytest

from conftest import (EXAMPLES, EXPERIMENT, REQUIRE_ENGINES, TESSARA, TOOL, fake_tessara, need, one_line_error, sweep,
                      tables, write_experiment)

EXPERIMENT_TEXT = EXPERIMENT.format(base=os.path.join(EXAMPLES, "scenario3_echange.tso"))


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def test_every_run_is_done_and_collected(parallel_sweep):
    exp, _ = parallel_sweep
    status = sweep("status", exp).stdout
    assert "done 12   failed 0   incomplete 0   running 0   not started 0" in status

    runs = read_csv(os.path.join(exp, "results", "runs.csv"))
    assert [int(r["run_id"]) for r in runs] == list(range(1, 13))
    assert {(r["taux_mutation"], r["parametre1"]) for r in runs} == {("5", "10"), ("5", "40"), ("20", "10"),
                                                                    ("20", "40")}
    # The run log's own fields, under its header names, but p1: it repeats the varied parametre1.
    assert all(r["status"] == "done" and r["exit_status"] == "0" and r["annee"] == "1500" and r["p2"] == "20"
               for r in runs)
    assert "p1" not in runs[0] and "taux_mutation" in runs[0]

    # The curve columns under the program's names (tessara --colonnes).
    curves = read_csv(os.path.join(exp, "results", "curves.csv"))
    assert list(curves[0]) == ["run_id", "combination", "replicate", "year", "emetteur1", "recepteur1", "distance"]
    first = [c for c in curves if c["run_id"] == "1"]
    with open(os.path.join(exp, "runs", "0001", "run.tsd")) as f:
        assert [[c["year"], c["emetteur1"], c["recepteur1"], c["distance"]] for c in first] == \
            [line.split() for line in f]

    # The summary is the replicates' mean and deviation, year by year, as
    # computed here from curves.csv with every value in memory.
    with open(os.path.join(exp, "results", "summary.csv")) as f:
        assert f.read() == summary_from_curves(curves, runs, ["taux_mutation", "parametre1"])

    timings = read_csv(os.path.join(exp, "results", "timings.csv"))
    assert all(t["engine"] == "parallel" and float(t["wall_seconds"]) > 0 and int(t["max_rss_kb"]) > 0
               for t in timings)
    with open(os.path.join(exp, "results", "collect.json")) as f:
        side = json.load(f)
    assert side["engines"] == ["parallel"] and len(side["experiment_sha256"]) == 64
    # The version is what the program asked for the columns says, the one
    # that ran the runs (same digest).
    version = subprocess.run([TESSARA, "--version"], capture_output=True, text=True, check=True).stdout
    assert version.startswith("tessara ") and side["tessara_version"] == version[len("tessara "):].strip()
    assert side["tessara"] == [{"path": os.path.realpath(TESSARA), "sha256": side["tessara_asked"]["sha256"]}]
    assert len(side["tessara_asked"]["sha256"]) == 64


def summary_from_curves(curves, runs, varied):
    """summary.csv's text from the rows of curves.csv and runs.csv."""
    def number(x):
        return str(int(x)) if x == int(x) else "%.6g" % float(x)

    values = {r["combination"]: [r[k] for k in varied] for r in runs}
    columns = list(curves[0])[4:]
    series = {}
    for row in curves:
        for c in columns:
            if row[c] != "":
                series.setdefault((int(row["combination"]), columns.index(c), int(row["year"])), []).append(int(row[c]))
    lines = [",".join(["combination"] + varied + ["column", "year", "n", "mean", "sd"])]
    for (combination, c, year), v in sorted(series.items()):
        mean = Fraction(sum(v), len(v))
        sd = "" if len(v) < 2 else number(math.sqrt(sum((x - mean) ** 2 for x in v) / (len(v) - 1)))
        lines.append(",".join([str(combination)] + values[str(combination)]
                              + [columns[c], str(year), str(len(v)), number(mean), sd]))
    return "\n".join(lines) + "\n"


def test_summary_merged_a_few_runs_at_a_time_is_the_same(parallel_sweep, tmp_path, monkeypatch):
    # Two curve files side by side: three replicates go through a spill file.
    exp, _ = parallel_sweep
    copy = str(tmp_path / "exp")
    shutil.copytree(exp, copy, symlinks=True)
    shutil.rmtree(os.path.join(copy, "results"))
    from tessara_sweep import collect, layout
    from tessara_sweep import program
    monkeypatch.setattr(collect, "FAN_IN", 2)
    collect.collect(layout.Manifest(copy), program.Program(TESSARA), out=open(os.devnull, "w"))
    assert tables(copy) == tables(exp)
    assert sorted(os.listdir(os.path.join(copy, "results"))) == ["collect.json", "curves.csv", "runs.csv",
                                                                "summary.csv", "timings.csv"]


def test_the_columns_are_named_by_the_program_and_kept_by_either_name(parallel_sweep, tmp_path):
    exp, _ = parallel_sweep
    whole = read_csv(os.path.join(exp, "results", "curves.csv"))
    copy = str(tmp_path / "exp")
    shutil.copytree(exp, copy, symlinks=True)
    # An experiment prepared with 'curves locus2', a former name.
    with open(os.path.join(copy, "curves"), "w") as f:
        f.write("year locus2\n")
    renamed = fake_tessara(tmp_path, columns=r"s/^emetteur1\t/donneur\t/")
    for tessara, name in ((renamed, "donneur"), (TESSARA, "emetteur1")):
        sweep("collect", copy, "--tessara", tessara)
        curves = read_csv(os.path.join(copy, "results", "curves.csv"))
        assert list(curves[0]) == ["run_id", "combination", "replicate", "year", name]
        assert [(c["run_id"], c["year"], c[name]) for c in curves] == \
            [(c["run_id"], c["year"], c["emetteur1"]) for c in whole]
        assert {s["column"] for s in read_csv(os.path.join(copy, "results", "summary.csv"))} == {name}

    # A program that refuses the runs' files cannot name their columns.
    refusing = tmp_path / "refusing"
    refusing.write_text('#!/bin/bash\n[ "$1" = --colonnes ] && { echo "tessara: non" >&2; exit 1; }\nexec %s "$@"\n'
                        % TESSARA)
    refusing.chmod(0o755)
    one_line_error(sweep("collect", copy, "--tessara", refusing, check=False),
                   "%s/runs/0001/run.tso: tessara refuses it: tessara: non (run 1 is done: was it run by another "
                   "tessara? give it with --tessara)" % os.path.realpath(copy))


def test_a_run_replays_alone_with_plain_tessara(parallel_sweep, tmp_path):
    exp, _ = parallel_sweep
    shutil.copy(os.path.join(exp, "runs", "0007", "run.tso"), tmp_path)
    (tmp_path / "tessara.mem").write_text("")
    subprocess.run([TESSARA, "run.tso"], cwd=tmp_path, check=True, capture_output=True)
    with open(os.path.join(exp, "runs", "0007", "run.tsd"), "rb") as f:
        assert (tmp_path / "run.tsd").read_bytes() == f.read()


def test_plot_draws_the_mean_curves(parallel_sweep, tmp_path):
    exp, _ = parallel_sweep
    if not REQUIRE_ENGINES:
        pytest.importorskip("matplotlib")
    for name in ("emetteur1.png", "emetteur1.svg"):
        sweep("plot", exp, "emetteur1", "-o", tmp_path / name, "--title", "t")
    assert (tmp_path / "emetteur1.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert b"<svg" in (tmp_path / "emetteur1.svg").read_bytes()[:400]
    # The axis says the unit the program gives the column.
    assert b"<!-- emetteur1 (hundredths) -->" in (tmp_path / "emetteur1.svg").read_bytes()

    # By its former name, and from a summary written with the former names:
    # the same picture.
    old = str(tmp_path / "old")
    shutil.copytree(exp, old, symlinks=True)
    summary = os.path.join(old, "results", "summary.csv")
    with open(summary) as f:
        text = f.read()
    with open(summary, "w") as f:
        f.write(text.replace(",emetteur1,", ",locus2,").replace(",recepteur1,", ",locus3,"))
    for where, column, name in ((exp, "locus2", "former.png"), (old, "emetteur1", "old.png"),
                                (old, "locus2", "old-former.png")):
        sweep("plot", where, column, "-o", tmp_path / name, "--title", "t")
        assert (tmp_path / name).read_bytes() == (tmp_path / "emetteur1.png").read_bytes(), (where, column)
    assert (tmp_path / "old.png").read_bytes() != plot_of(exp, "recepteur1", tmp_path)

    r = sweep("plot", exp, "locus9", check=False)
    assert r.returncode != 0 and "no column 'locus9'" in r.stderr and "emetteur1" in r.stderr


def plot_of(exp, column, folder):
    sweep("plot", exp, column, "-o", folder / "other.png", "--title", "t")
    return (folder / "other.png").read_bytes()


def tessara_processes_in(folder):
    """Process ids of tessara runs whose directory is under folder."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % pid) == os.path.realpath(TESSARA) and \
                    os.readlink("/proc/%s/cwd" % pid).startswith(folder):
                found.append(int(pid))
        except OSError:
            pass
    return found


def test_a_killed_run_goes_on_from_its_last_checkpoint_alone(parallel_sweep, tmp_path):
    exp_parallel, _ = parallel_sweep
    exp = str(tmp_path / "exp")
    sweep("prepare", write_experiment(str(tmp_path)), exp)
    engine = subprocess.Popen([sys.executable, TOOL, "run", exp, "--jobs", "2", "--tessara", TESSARA,
                               "--checkpoint-every", "100"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    killed = None
    end = time.monotonic() + 60
    while killed is None and time.monotonic() < end and engine.poll() is None:
        for pid in tessara_processes_in(os.path.join(exp, "runs")):
            run_dir = os.readlink("/proc/%d/cwd" % pid)
            # Killed between two checkpoints, once it has written one.
            if not os.path.exists(os.path.join(run_dir, "run.chk")):
                continue
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                continue
            killed = os.path.basename(run_dir)
            break
        time.sleep(0.005)
    engine.communicate(timeout=300)
    assert killed is not None, "no run was seen running"
    assert engine.returncode == 1
    victim = int(killed)

    status = sweep("status", exp, check=False)
    assert status.returncode == 1
    assert "done 11   failed 0   incomplete 1   running 0   not started 0" in status.stdout
    assert "run %d (runs/%s" % (victim, killed) in status.stdout
    assert "killed by signal 9; goes on from its checkpoint" in status.stdout

    results = {}
    for d in sorted(os.listdir(os.path.join(exp, "runs"))):
        with open(os.path.join(exp, "runs", d, "sweep-result.json")) as f:
            results[d] = f.read()
    second = sweep("run", exp, "--jobs", 2, "--tessara", TESSARA)
    assert "1 runs to do, 11 done" in second.stdout and "runs/%s: tessara resumed, exited 0" % killed in second.stdout
    for d, before in results.items():
        with open(os.path.join(exp, "runs", d, "sweep-result.json")) as f:
            assert (f.read() == before) == (d != killed), d
    assert "done 12" in sweep("status", exp).stdout

    # After the resume the tables are those of the run that was never stopped.
    sweep("collect", exp)
    assert tables(exp) == tables(exp_parallel)

    # A run lost after parallel's log recorded it as succeeded is redone too.
    os.remove(os.path.join(exp, "runs", "0005", "run.tsd"))
    assert "1 runs to do, 11 done" in sweep("run", exp, "--jobs", 2, "--tessara", TESSARA).stdout
    assert "done 12" in sweep("status", exp).stdout


def test_a_failed_run_shows_its_error_and_its_exit_status(tmp_path):
    need("parallel")
    # The optimiser has no evaluation 3: that run stops with a fatal error.
    write_experiment(str(tmp_path), "base %s\nset nb_periodes_de_vie 3\nvary evaluation 2 3\nreplicates 1\n"
                     "seed 5\ncurves bosses score_max\n" % os.path.join(EXAMPLES, "optimiseur_bits.tso"))
    exp = str(tmp_path / "exp")
    sweep("prepare", tmp_path / "echange.exp", exp)
    assert sweep("run", exp, "--tessara", TESSARA, check=False).returncode == 1
    status = sweep("status", exp, check=False).stdout
    with open(os.path.join(exp, "runs", "0002", "tessara.err")) as f:
        message = f.read().split("\n")[0]
    assert "run 2 (runs/0002, combination 2, replicate 1): failed: exit 1: %s" % message in status
    sweep("collect", exp)
    runs = read_csv(os.path.join(exp, "results", "runs.csv"))
    assert [(r["status"], r["exit_status"], r["annee"]) for r in runs] == [("done", "0", "3"), ("failed", "1", "")]
    # Only the curve columns asked for, in the order tessara records them.
    assert list(read_csv(os.path.join(exp, "results", "curves.csv"))[0])[3:] == ["year", "score_max", "bosses"]
    assert {s["column"] for s in read_csv(os.path.join(exp, "results", "summary.csv"))} == {"score_max", "bosses"}


def test_ctrl_c_stops_the_runs_records_them_and_prints_the_summary(tmp_path):
    need("parallel")
    exp = str(tmp_path / "exp")
    sweep("prepare", write_experiment(str(tmp_path), EXPERIMENT_TEXT.replace("replicates  3", "replicates  1")), exp)
    tool = subprocess.Popen([sys.executable, TOOL, "run", exp, "--jobs", "2", "--tessara", TESSARA],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    end = time.monotonic() + 60
    while not tessara_processes_in(os.path.join(exp, "runs")) and time.monotonic() < end:
        time.sleep(0.005)
    # While they run, status says so (their runner holds a lock on run.tso).
    running = int(re.search(r"running (\d+)", sweep("status", exp, check=False).stdout).group(1))
    tool.send_signal(signal.SIGINT)
    out, err = tool.communicate(timeout=120)
    assert running >= 1
    assert tool.returncode == 128 + signal.SIGINT, out + err
    assert "Traceback" not in out + err and "stopped by signal 2" in out
    totals = re.search(r"done (\d+)   failed 0   incomplete (\d+)   running 0   not started (\d+)", out)
    assert totals, out + err + sweep("status", exp, check=False).stdout
    done, incomplete, not_started = map(int, totals.groups())
    assert incomplete >= 1 and done + incomplete + not_started == 4
    assert not tessara_processes_in(os.path.join(exp, "runs"))
    assert "incomplete %d" % incomplete in sweep("status", exp, check=False).stdout
    assert "done 4" in sweep("run", exp, "--jobs", 2, "--tessara", TESSARA).stdout
