"""The same experiment as a job array on a single-node Slurm cluster that the
test starts and stops: same tables as through GNU parallel, and a second
submission sends only the runs that are not done."""

import os
import shutil
import subprocess

import pytest

import slurm_cluster
from conftest import REQUIRE_ENGINES, TESSARA, sweep, tables, write_experiment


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
