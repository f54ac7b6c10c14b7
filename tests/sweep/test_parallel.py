"""Sweeps through the real GNU parallel: every run done, each replays alone,
a run killed mid-way is seen by status and redone alone by the next run."""

import csv
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import pytest

from conftest import EXAMPLES, REQUIRE_ENGINES, TESSARA, TOOL, need, sweep, tables, write_experiment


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
    # The run log's own fields, under its header names; p1 is parametre1.
    assert all(r["status"] == "done" and r["exit_status"] == "0" and r["annee"] == "1500" and
               r["p1"] == r["parametre1"] for r in runs)

    curves = read_csv(os.path.join(exp, "results", "curves.csv"))
    assert list(curves[0]) == ["run_id", "combination", "replicate", "year", "locus2", "locus3", "distance"]
    first = [c for c in curves if c["run_id"] == "1"]
    with open(os.path.join(exp, "runs", "0001", "run.tsd")) as f:
        assert [[c["year"], c["locus2"], c["locus3"], c["distance"]] for c in first] == \
            [line.split() for line in f]

    # The summary is the replicates' mean and deviation, year by year.
    summary = read_csv(os.path.join(exp, "results", "summary.csv"))
    row = next(s for s in summary if s["combination"] == "2" and s["column"] == "locus3" and s["year"] == "100")
    values = [int(c["locus3"]) for c in curves if c["combination"] == "2" and c["year"] == "100"]
    assert row["n"] == "3" and abs(float(row["mean"]) - sum(values) / 3) < 1e-3

    timings = read_csv(os.path.join(exp, "results", "timings.csv"))
    assert all(t["engine"] == "parallel" and float(t["wall_seconds"]) > 0 and int(t["max_rss_kb"]) > 0
               for t in timings)
    with open(os.path.join(exp, "results", "collect.json")) as f:
        side = json.load(f)
    assert side["engines"] == ["parallel"] and len(side["experiment_sha256"]) == 64
    assert side["tessara_version"] and side["tessara"][0]["sha256"] != "missing"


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
    for name in ("locus2.png", "locus2.svg"):
        sweep("plot", exp, "locus2", "-o", tmp_path / name)
    assert (tmp_path / "locus2.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert b"<svg" in (tmp_path / "locus2.svg").read_bytes()[:400]
    r = sweep("plot", exp, "locus9", check=False)
    assert r.returncode != 0 and "no column 'locus9'" in r.stderr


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


def test_a_killed_run_is_reported_and_redone_alone(parallel_sweep, tmp_path):
    exp_parallel, _ = parallel_sweep
    exp = str(tmp_path / "exp")
    sweep("prepare", write_experiment(str(tmp_path)), exp)
    engine = subprocess.Popen([sys.executable, TOOL, "run", exp, "--jobs", "2", "--tessara", TESSARA],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    killed = None
    end = time.monotonic() + 60
    while killed is None and time.monotonic() < end and engine.poll() is None:
        for pid in tessara_processes_in(os.path.join(exp, "runs")):
            run_dir = os.readlink("/proc/%d/cwd" % pid)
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
    assert "run %d (runs/%s" % (victim, killed) in status.stdout and "killed by signal 9" in status.stdout

    results = {}
    for d in sorted(os.listdir(os.path.join(exp, "runs"))):
        with open(os.path.join(exp, "runs", d, "sweep-result.json")) as f:
            results[d] = f.read()
    second = sweep("run", exp, "--jobs", 2, "--tessara", TESSARA)
    assert "1 runs to do, 11 done" in second.stdout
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
    # The gene table refuses 16 crossover points: that run stops with a fatal error.
    write_experiment(str(tmp_path), "base %s\nset nb_periodes_de_vie 3\nvary nb_pts_cross 2 16\nreplicates 1\n"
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
