# SPDX-License-Identifier: GPL-3.0-or-later
"""The same experiment as a job array on a single-node Slurm cluster that the
test starts and stops: same tables as through GNU parallel, and a second
submission sends only the runs that are not done."""

import json
import os
import shutil
import subprocess
import sys
import time

import pytest

import slurm_cluster
from conftest import (EXAMPLES, EXPERIMENT, REQUIRE_ENGINES, TESSARA, TOOL, need, sweep, tables, with_tessara_on_path,
                      write_experiment)


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    why = slurm_cluster.available()
    if why:
        if REQUIRE_ENGINES:
            pytest.fail(why)
        pytest.skip(why)
    # Slurm's daemons want a short path for their sockets.
    folder = str(tmp_path_factory.mktemp("slurm"))
    with slurm_cluster.Cluster(folder) as c:
        yield c


def test_dry_run_writes_the_array_script_only(tmp_path):
    exp = str(tmp_path / "exp")
    sweep("prepare", write_experiment(str(tmp_path)), exp)
    out = sweep("slurm", exp, "--dry-run", "--max-running", 4, "--time", "00:10:00", "--mem", "200M",
                "--partition", "short", "--account", "lab", "--tessara", TESSARA).stdout
    assert "not submitted" in out
    [script] = [n for n in os.listdir(os.path.join(exp, "slurm")) if n.endswith(".sbatch")]
    text = open(os.path.join(exp, "slurm", script)).read()
    for line in ("#SBATCH --array=1-12%4", "#SBATCH --time=00:10:00", "#SBATCH --mem=200M",
                 "#SBATCH --partition=short", "#SBATCH --account=lab"):
        assert line + "\n" in text
    assert "tessara-sweep-run slurm" in text
    # The log path quoted: sbatch would cut it at a space (and a # would start a comment).
    assert '#SBATCH --output="%s/slurm/%%A_%%a.out"\n' % os.path.realpath(exp) in text
    assert "not started 12" in sweep("status", exp, check=False).stdout

    # More runs than one array may hold go as several arrays.
    sweep("slurm", exp, "--dry-run", "--array-limit", 5, "--tessara", TESSARA)
    scripts = sorted(n for n in os.listdir(os.path.join(exp, "slurm")) if n.endswith(".dry.sbatch"))
    arrays = [line for n in scripts for line in open(os.path.join(exp, "slurm", n)) if "--array" in line]
    assert arrays == ["#SBATCH --array=1-5\n", "#SBATCH --array=1-5\n", "#SBATCH --array=1-2\n"]
    assert open(os.path.join(exp, "slurm", "submit-003.runs.dry")).read() == "11\n12\n"


def test_job_array_gives_the_tables_of_gnu_parallel(cluster, parallel_sweep, tmp_path):
    # A path with a space, which sbatch reads as two words unless quoted.
    exp = str(tmp_path / "my exp")
    sweep("prepare", write_experiment(str(tmp_path)), exp)
    # Held in the queue first: submitting again must not send the same runs twice.
    out = sweep("slurm", exp, "--max-running", 2, "--time", "00:10:00", "--sbatch-arg=--hold", "--tessara", TESSARA,
                env=cluster.env).stdout
    assert "submitted job array" in out and "12 runs" in out
    again = sweep("slurm", exp, "--tessara", TESSARA, env=cluster.env).stdout
    assert "12 runs are still in the queue" in again and "nothing to submit" in again
    with open(os.path.join(exp, "slurm", "submit-001.job")) as f:
        subprocess.run(["scontrol", "release", f.read().strip()], env=cluster.env, check=True)
    cluster.wait_idle()
    assert "done 12" in sweep("status", exp).stdout, cluster.logs()

    sweep("collect", exp)
    exp_parallel, _ = parallel_sweep
    assert tables(exp) == tables(exp_parallel)
    assert '"slurm"' in open(os.path.join(exp, "results", "collect.json")).read()

    # Two runs lost: the next submission is an array of those two only.
    for lost in ("0003", "0010"):
        shutil.rmtree(os.path.join(exp, "runs", lost))
        os.makedirs(os.path.join(exp, "runs", lost))
        shutil.copy(os.path.join(exp_parallel, "runs", lost, "run.tso"), os.path.join(exp, "runs", lost))
    out = sweep("slurm", exp, "--tessara", TESSARA, env=cluster.env).stdout
    assert "2 runs" in out
    with open(os.path.join(exp, "slurm", "submit-002.runs")) as f:
        assert f.read() == "3\n10\n"
    assert "#SBATCH --array=1-2\n" in open(os.path.join(exp, "slurm", "submit-002.sbatch")).read()
    cluster.wait_idle()
    assert "done 12" in sweep("status", exp).stdout
    assert "nothing to submit" in sweep("slurm", exp, "--tessara", TESSARA, env=cluster.env).stdout
    sweep("collect", exp)
    assert tables(exp) == tables(exp_parallel)


def years_taking(seconds, folder):
    """How many years of the experiment's runs take about that long on this machine."""
    trial = folder / "trial"
    trial.mkdir()
    with open(os.path.join(EXAMPLES, "scenario3_echange.tso")) as f:
        (trial / "run.tso").write_text("taille_max_population 100\nnb_periodes_de_vie 20000\nsauve_periode 10\n"
                                       "graine 1\n" + f.read())
    start = time.monotonic()
    subprocess.run([TESSARA, "run.tso"], cwd=trial, check=True, capture_output=True)
    return max(20000, int(20000 * seconds / (time.monotonic() - start)) // 1000 * 1000)


def test_a_run_longer_than_its_time_limit_goes_on_through_the_warning_and_requeue(cluster, tmp_path):
    # One run of about 90 s of computing against a time limit of one minute,
    # warned 10 s before it. Slurm looks at its jobs' limits every 30 s and
    # warns up to that much earlier, so the warning comes 20 to 50 s into
    # each part, before the run could end: the task stops, requeues itself
    # and goes on from its checkpoint, once or more. The same run through GNU
    # parallel, never stopped, computes beside it.
    need("parallel")
    years = years_taking(90, tmp_path)
    text = (EXPERIMENT.replace("nb_periodes_de_vie 1500", "nb_periodes_de_vie %d" % years)
            .replace("vary        taux_mutation 5 20", "vary        taux_mutation 5")
            .replace("vary        parametre1 10 40", "vary        parametre1 10")
            .replace("replicates  3", "replicates  1"))
    assert "nb_periodes_de_vie %d" % years in text and "replicates  1" in text
    base = os.path.join(EXAMPLES, "scenario3_echange.tso")
    exp_slurm, exp_plain = str(tmp_path / "slurm"), str(tmp_path / "plain")
    for exp in (exp_slurm, exp_plain):
        sweep("prepare", write_experiment(str(tmp_path), text.format(base=base)), exp)
    plain = subprocess.Popen([sys.executable, TOOL, "run", exp_plain, "--jobs", "1", "--tessara", TESSARA],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=with_tessara_on_path())
    sweep("slurm", exp_slurm, "--time", "1", "--checkpoint-warning", "10", "--tessara", TESSARA, env=cluster.env)
    cluster.wait_idle(seconds=900)
    assert plain.wait(timeout=900) == 0, plain.stdout.read()

    job = open(os.path.join(exp_slurm, "slurm", "submit-001.job")).read().strip()
    with open(os.path.join(exp_slurm, "slurm", "%s_1.out" % job)) as f:
        log = f.read()
    print(log)  # the parts of the run, for whoever reads the test's output
    assert "tessara exited 138 after" in log and "requeued, to go on from its checkpoint" in log, \
        log + cluster.logs()
    assert log.rstrip("\n").split("\n")[-1].startswith(os.path.join(exp_slurm, "runs", "0001") +
                                                       ": tessara resumed, exited 0 after"), log
    assert "done 1" in sweep("status", exp_slurm).stdout
    for exp in (exp_slurm, exp_plain):
        sweep("collect", exp)
    assert tables(exp_slurm) == tables(exp_plain)


def _until(ready, what, cluster, seconds=180):
    end = time.monotonic() + seconds
    while not ready():
        assert time.monotonic() < end, "%s: not after %d s\n%s" % (what, seconds, cluster.logs())
        time.sleep(0.2)


def test_a_task_that_requeues_itself_leaves_the_other_tasks_of_its_array_running(cluster, tmp_path):
    # Two runs that never end by themselves, as an array of two tasks. One
    # task's own job id is the array's (which names the whole array): that one
    # is warned of its time limit (SIGUSR1 to its batch step) once both runs
    # compute. It requeues itself alone and goes on from its checkpoint; the
    # other task runs on untouched.
    text = (EXPERIMENT.replace("nb_periodes_de_vie 1500", "nb_periodes_de_vie 2000000000")
            .replace("vary        parametre1 10 40", "vary        parametre1 10")
            .replace("replicates  3", "replicates  1"))
    base = os.path.join(EXAMPLES, "scenario3_echange.tso")
    exp = str(tmp_path / "exp")
    sweep("prepare", write_experiment(str(tmp_path), text.format(base=base)), exp)
    sweep("slurm", exp, "--tessara", TESSARA, env=cluster.env)
    job = open(os.path.join(exp, "slurm", "submit-001.job")).read().strip()
    runs = open(os.path.join(exp, "slurm", "submit-001.runs")).read().split()
    folders = {task: os.path.join(exp, "runs", "%04d" % int(run)) for task, run in enumerate(runs, 1)}
    try:
        def tasks():
            """{task: (own job id, state)} of the array."""
            out = subprocess.run(["squeue", "--noheader", "--array", "--jobs", job, "--format", "%K %A %T"],
                                 env=cluster.env, capture_output=True, text=True).stdout
            rows = [line.split() for line in out.splitlines()]
            return {int(t): (i, s) for t, i, s in rows if t.isdigit()}

        def computing():
            return all(os.path.exists(os.path.join(f, "run.tsd")) for f in folders.values()) and \
                all(s == "RUNNING" for _, s in tasks().values()) and len(tasks()) == 2
        _until(computing, "both runs computing", cluster)
        [warned] = [t for t, (i, _) in tasks().items() if i == job]
        [other] = [t for t in folders if t != warned]
        started_other = open(os.path.join(folders[other], "sweep-started.json")).read()

        subprocess.run(["scancel", "--signal=USR1", "--batch", "%s_%d" % (job, warned)], env=cluster.env, check=True)

        def resumed():
            try:
                with open(os.path.join(folders[warned], "sweep-started.json")) as f:
                    return json.load(f).get("resumed") is True
            except (OSError, ValueError):
                return False
        _until(resumed, "the warned task going on from its checkpoint", cluster)
        # The other task never stopped: its run was never asked to stop and started once.
        assert "arret demande" not in open(os.path.join(folders[other], "stderr.txt")).read()
        assert open(os.path.join(folders[other], "sweep-started.json")).read() == started_other
        assert tasks()[other][1] == "RUNNING"
        log = open(os.path.join(exp, "slurm", "%s_%d.out" % (job, warned))).read()
        assert "tessara exited 138 after" in log and \
            "%s: task %s_%d requeued, to go on from its checkpoint" % (folders[warned], job, warned) in log, log
        assert "failed" not in log, log
    finally:
        subprocess.run(["scancel", job], env=cluster.env)
        cluster.wait_idle()
