# SPDX-License-Identifier: GPL-3.0-or-later
"""tessara-sweep-run, the program an engine starts for each run: it hands a
signal on to tessara, leaves a done run as it is and a run that another
process holds alone."""

import csv
import fcntl
import json
import os
import shutil
import signal
import subprocess
import time

from conftest import EXAMPLES, EXPERIMENT, TESSARA, sweep, write_experiment

RUNNER = os.path.join(os.path.dirname(TESSARA), "tessara-sweep-run")


def prepared(tmp_path, text):
    exp = str(tmp_path / "exp")
    sweep("prepare", write_experiment(str(tmp_path), text), exp)
    return exp


def runner(exp, run="runs/0001", engine="test", options=(), **kwargs):
    return subprocess.Popen([RUNNER] + list(options) + [engine, TESSARA, exp, run], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, **kwargs)


def tessara_computes(parent, folder):
    """Whether the child of parent is tessara itself (not the runner's copy of
    itself before it execs) and its run computes: it makes its curve file
    run.tsd at its first year (the runner started it in a directory holding
    only run.tso). From then on a SIGTERM stops the run after its year, its
    checkpoint written."""
    try:
        with open("/proc/%d/task/%d/children" % (parent, parent)) as f:
            children = f.read().split()
        if os.readlink("/proc/%s/exe" % children[0]) != os.path.realpath(TESSARA):
            return False
    except (OSError, IndexError):
        return False
    return os.path.exists(os.path.join(folder, "run.tsd"))


def test_a_signal_to_the_runner_reaches_tessara(tmp_path):
    # A run that never ends by itself, however slow the machine: only the
    # signal ends it.
    endless = EXPERIMENT.replace("nb_periodes_de_vie 1500", "nb_periodes_de_vie 2000000000")
    assert endless != EXPERIMENT
    exp = prepared(tmp_path, endless.format(base=os.path.join(EXAMPLES, "scenario3_echange.tso")))
    p = runner(exp)
    end = time.monotonic() + 120
    while not tessara_computes(p.pid, os.path.join(exp, "runs", "0001")):
        assert p.poll() is None and time.monotonic() < end, "tessara never got ready for a signal"
        time.sleep(0.005)
    p.send_signal(signal.SIGTERM)  # the runner alone, as `scancel --batch` would
    out, _ = p.communicate(timeout=300)
    assert p.returncode == 128 + signal.SIGTERM, out
    with open(os.path.join(exp, "runs", "0001", "sweep-result.json")) as f:
        result = json.load(f)
    # tessara ended by itself, its files complete: no signal killed it.
    assert result["exit_status"] == 128 + signal.SIGTERM and "signal" not in result
    with open(os.path.join(exp, "runs", "0001", "stderr.txt")) as f:
        assert "arret demande (signal 15)" in f.read()
    assert "run 1 (runs/0001, combination 1, replicate 1): incomplete: stopped by signal 15 (exit 143)" in \
        sweep("status", exp, check=False).stdout


def log_without_time(folder):
    """The last line of the run log, its end time left out."""
    with open(os.path.join(folder, "tessara.sgn")) as f:
        names = f.read().rstrip("\n").split("\t")
    with open(os.path.join(folder, "tessara.mem")) as f:
        values = f.read().splitlines()[-1].split("\t")
    return [v for n, v in zip(names, values) if n != "time"]


def test_a_stopped_run_goes_on_from_its_checkpoint_to_the_files_of_a_run_never_stopped(tmp_path):
    long_run = EXPERIMENT.replace("nb_periodes_de_vie 1500", "nb_periodes_de_vie 6000")
    exp = prepared(tmp_path, long_run.format(base=os.path.join(EXAMPLES, "scenario3_echange.tso")))
    folder = os.path.join(exp, "runs", "0001")
    never_stopped = tmp_path / "never_stopped"
    never_stopped.mkdir()
    shutil.copy(os.path.join(folder, "run.tso"), never_stopped)
    (never_stopped / "tessara.mem").touch()
    subprocess.run([TESSARA, "run.tso"], cwd=never_stopped, check=True, capture_output=True)

    # Slurm's warning before a time limit, outside Slurm: no job to requeue.
    p = runner(exp, engine="slurm")
    end = time.monotonic() + 120
    while not tessara_computes(p.pid, folder):
        assert p.poll() is None and time.monotonic() < end, "tessara never got ready for a signal"
        time.sleep(0.005)
    p.send_signal(signal.SIGUSR1)
    out, _ = p.communicate(timeout=300)
    assert p.returncode == 128 + signal.SIGUSR1, out
    assert "runs/0001: no SLURM_JOB_ID to requeue; submit again to go on from its checkpoint" in out
    assert os.path.isfile(os.path.join(folder, "run.chk"))
    assert "incomplete: stopped by signal 10 (exit 138); goes on from its checkpoint" in \
        sweep("status", exp, check=False).stdout

    p = runner(exp, options=["--checkpoint-every", "700"])
    out, _ = p.communicate(timeout=300)
    assert p.returncode == 0 and "runs/0001: tessara resumed, exited 0 after " in out, out
    with open(os.path.join(folder, "sweep-started.json")) as f:
        assert json.load(f)["resumed"] is True
    with open(os.path.join(folder, "run.tsd"), "rb") as a, open(never_stopped / "run.tsd", "rb") as b:
        assert a.read() == b.read()
    with open(os.path.join(folder, "tessara.mem")) as f:
        assert len(f.read().splitlines()) == 2  # the stopped part's line, then the run's
    assert log_without_time(folder) == log_without_time(never_stopped)
    assert not {"run.chk", "run.chk.prev"} & set(os.listdir(folder))
    assert "done 1" in sweep("status", exp, check=False).stdout


SHORT = ("base %s\nset nb_periodes_de_vie 1\nvary taux_mutation 5\nreplicates 1\nseed 3\n"
         % os.path.join(EXAMPLES, "optimiseur_bits.tso"))


def listing(folder):
    return {name: os.stat(os.path.join(folder, name)).st_mtime_ns for name in os.listdir(folder)}


def test_a_done_run_is_left_as_it_is(tmp_path):
    exp = prepared(tmp_path, SHORT)
    out, _ = runner(exp).communicate(timeout=60)
    assert "tessara exited 0" in out
    before = listing(os.path.join(exp, "runs", "0001"))
    p = runner(exp)
    out, _ = p.communicate(timeout=60)
    assert p.returncode == 0 and out.endswith("runs/0001: done already\n")
    assert listing(os.path.join(exp, "runs", "0001")) == before


def test_a_run_held_by_another_process_is_left_to_it(tmp_path):
    exp = prepared(tmp_path, SHORT)
    with open(os.path.join(exp, "runs", "0001", "run.tso"), "r+") as held:
        fcntl.lockf(held, fcntl.LOCK_EX)
        # The lock is what status calls running; the runner leaves the run alone.
        assert "running 1" in sweep("status", exp, check=False).stdout
        p = runner(exp)
        out, _ = p.communicate(timeout=60)
    assert p.returncode == 1 and out.endswith("runs/0001: left to the process running it\n")
    assert os.listdir(os.path.join(exp, "runs", "0001")) == ["run.tso"]


def test_a_tessara_that_cannot_start_is_a_failed_run_with_its_reason(tmp_path):
    exp = prepared(tmp_path, SHORT)
    p = subprocess.Popen([RUNNER, "test", str(tmp_path / "nowhere"), exp, "runs/0001"], stdout=subprocess.PIPE,
                         text=True)
    out, _ = p.communicate(timeout=60)
    assert p.returncode == 127 and "runs/0001: tessara exited 127 after " in out
    assert "run 1 (runs/0001, combination 1, replicate 1): failed: exit 127: tessara-sweep-run: cannot start " \
           "%s: No such file or directory" % (tmp_path / "nowhere") in sweep("status", exp, check=False).stdout


def stopped_after_its_first_year(exp, folder):
    """Runs the run until its first year is computed, then stops it with
    SIGTERM: it leaves its checkpoint. Returns its end record."""
    p = runner(exp)
    end = time.monotonic() + 120
    while not tessara_computes(p.pid, folder):
        assert p.poll() is None and time.monotonic() < end, "tessara never got to its first year"
        time.sleep(0.005)
    p.send_signal(signal.SIGTERM)
    out, _ = p.communicate(timeout=300)
    assert p.returncode == 128 + signal.SIGTERM and os.path.isfile(os.path.join(folder, "run.chk")), out
    with open(os.path.join(folder, "sweep-result.json")) as f:
        return json.load(f)


# A file of a stopped run replaced by a link to a file outside the experiment.
LINKED = ["run.tsd", "tessara.mem", "stdout.txt", "run.chk.prev"]


def test_a_run_goes_on_only_with_files_of_its_own_and_counts_its_parts(tmp_path):
    exp = prepared(tmp_path, EXPERIMENT.format(base=os.path.join(EXAMPLES, "scenario3_echange.tso")))
    folder = os.path.join(exp, "runs", "0001")
    first = stopped_after_its_first_year(exp, folder)
    outside = tmp_path / "outside.txt"
    for name in LINKED:
        outside.write_text("not the run's\n")
        path = os.path.join(folder, name)
        kept = path + ".kept"
        if os.path.exists(path):
            os.rename(path, kept)
        os.symlink(outside, path)
        p = runner(exp)
        out, err = p.communicate(timeout=60)
        why = "%s/%s: a symbolic link: a run's files are not written through links" % (folder, name)
        assert p.returncode == 2 and err.startswith("tessara-sweep-run: " + why), (name, out, err)
        assert outside.read_text() == "not the run's\n", name
        status = sweep("status", exp, check=False).stdout
        assert ("run 1 (runs/0001, combination 1, replicate 1): failed: runs/0001/%s is a symbolic link" % name
                in status), status
        r = sweep("collect", exp, check=False)
        assert r.returncode == 0 and "Traceback" not in r.stderr, r.stderr
        with open(os.path.join(exp, "results", "runs.csv")) as f:
            assert next(csv.DictReader(f))["status"] == "failed"
        os.remove(path)
        if os.path.exists(kept):
            os.rename(kept, path)

    # Without the links it goes on; its times are those of its two parts.
    p = runner(exp)
    out, err = p.communicate(timeout=300)
    assert p.returncode == 0 and "runs/0001: tessara resumed, exited 0 after " in out, out + err
    second = float(out.split("exited 0 after ")[1].split(" s")[0])
    with open(os.path.join(folder, "sweep-result.json")) as f:
        result = json.load(f)
    assert (first.get("parts"), result["parts"]) == (1, 2)
    assert abs(result["wall_seconds"] - (first["wall_seconds"] + second)) < 0.0015, (result, first, second)
    assert result["max_rss_kb"] >= first["max_rss_kb"]
    sweep("collect", exp)
    with open(os.path.join(exp, "results", "timings.csv")) as f:
        row = next(csv.DictReader(f))
    assert (row["parts"], float(row["wall_seconds"])) == ("2", result["wall_seconds"])


def test_status_and_collect_read_no_file_of_a_done_run_through_a_link(tmp_path):
    exp = prepared(tmp_path, SHORT)
    out, _ = runner(exp).communicate(timeout=60)
    assert "tessara exited 0" in out
    folder = os.path.join(exp, "runs", "0001")
    os.rename(os.path.join(folder, "run.tsd"), tmp_path / "outside.tsd")
    os.symlink(tmp_path / "outside.tsd", os.path.join(folder, "run.tsd"))
    status = sweep("status", exp, check=False).stdout
    assert "done 0   failed 1" in status and "failed: runs/0001/run.tsd is a symbolic link" in status, status
    r = sweep("collect", exp, check=False)
    assert r.returncode == 0 and "Traceback" not in r.stderr, r.stderr
    with open(os.path.join(exp, "results", "curves.csv")) as f:
        assert len(f.read().splitlines()) == 1  # the header alone


# (the task's Slurm variables, what scontrol answers, the task it is asked to
# requeue, what the runner says)
REQUEUES = [
    ({"SLURM_JOB_ID": "7", "SLURM_ARRAY_JOB_ID": "7", "SLURM_ARRAY_TASK_ID": "2"}, 0, "7_2",
     "task 7_2 requeued, to go on from its checkpoint"),
    ({"SLURM_JOB_ID": "8", "SLURM_ARRAY_JOB_ID": "7", "SLURM_ARRAY_TASK_ID": "1"}, 0, "7_1",
     "task 7_1 requeued, to go on from its checkpoint"),
    ({"SLURM_JOB_ID": "9"}, 0, "9", "task 9 requeued, to go on from its checkpoint"),
    ({"SLURM_JOB_ID": "7", "SLURM_ARRAY_JOB_ID": "7", "SLURM_ARRAY_TASK_ID": "2"}, 1, "7_2",
     "scontrol requeue 7_2 failed (exit 1); submit again to go on from its checkpoint"),
]


def test_a_task_warned_of_its_time_limit_requeues_itself_alone_and_says_whether_it_did(tmp_path):
    endless = EXPERIMENT.replace("nb_periodes_de_vie 1500", "nb_periodes_de_vie 2000000000")
    exp = prepared(tmp_path, endless.format(base=os.path.join(EXAMPLES, "scenario3_echange.tso")))
    # scontrol as Slurm's would be asked: it notes its arguments and answers.
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    asked = tmp_path / "asked"
    (bin_dir / "scontrol").write_text("#!/bin/sh\necho \"$@\" >> %s\nexit $ANSWER\n" % asked)
    (bin_dir / "scontrol").chmod(0o755)
    for number, (variables, answer, task, said) in enumerate(REQUEUES, 1):
        run = "runs/%04d" % number
        env = {k: v for k, v in os.environ.items() if not k.startswith("SLURM_")}
        env.update(variables, ANSWER=str(answer), PATH="%s:%s" % (bin_dir, env["PATH"]))
        p = runner(exp, run=run, engine="slurm", env=env)
        end = time.monotonic() + 120
        while not tessara_computes(p.pid, os.path.join(exp, run)):
            assert p.poll() is None and time.monotonic() < end, "tessara never got to its first year"
            time.sleep(0.005)
        p.send_signal(signal.SIGUSR1)
        out, _ = p.communicate(timeout=300)
        assert p.returncode == 128 + signal.SIGUSR1, out
        assert asked.read_text().splitlines()[-1] == "requeue " + task
        assert out.endswith("%s/%s: %s\n" % (exp, run, said)), out
