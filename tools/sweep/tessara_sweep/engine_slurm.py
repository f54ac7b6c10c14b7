# SPDX-License-Identifier: GPL-3.0-or-later
"""slurm: the runs not done as a Slurm job array.

Each submission writes slurm/submit-NNN.sbatch and slurm/submit-NNN.runs (one
run id per line); array task i runs the run on line i of that list. A run
already queued or running from an earlier submission is not submitted again.
"""

import os
import re
import shlex
import shutil
import subprocess

from . import engine_parallel, layout, status
from .errors import SweepError


def _submissions(folder):
    """(number, job id or None, run ids) of every earlier submission."""
    result = []
    if not os.path.isdir(folder):
        return result
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(r"submit-([0-9]+)\.runs", name)
        if m:
            number = int(m.group(1))
            path = os.path.join(folder, name)
            runs = []
            with layout.open_text(path) as f:
                for n, line in enumerate(f, 1):
                    if not line.strip():
                        continue
                    if not line.strip().isdigit():
                        raise SweepError("%s:%d: not a run id" % (path, n))
                    runs.append(int(line))
            job = None
            job_file = os.path.join(folder, "submit-%03d.job" % number)
            if os.path.isfile(job_file):
                with layout.open_text(job_file) as f:
                    job = f.read().strip() or None
            result.append((number, job, runs))
    return result


def _queued(submissions):
    """Run ids whose array task is still pending or running in the queue."""
    jobs = {job: runs for _, job, runs in submissions if job}
    if not jobs:
        return set()
    if shutil.which("squeue") is None:
        raise SweepError("squeue is not installed: cannot tell which runs are still queued")
    out = subprocess.run(["squeue", "--noheader", "--array", "--jobs", ",".join(jobs), "--format", "%F %K"],
                         capture_output=True, text=True)
    if out.returncode != 0:
        # Jobs long gone from the controller's memory make squeue fail: ask one by one.
        out_lines = []
        for job in jobs:
            one = subprocess.run(["squeue", "--noheader", "--array", "--jobs", job, "--format", "%F %K"],
                                 capture_output=True, text=True)
            out_lines += one.stdout.splitlines() if one.returncode == 0 else []
    else:
        out_lines = out.stdout.splitlines()
    queued = set()
    for line in out_lines:
        parts = line.split()
        if len(parts) != 2 or parts[0] not in jobs:
            continue
        runs = jobs[parts[0]]
        for index in _expand_indices(parts[1]):
            if 1 <= index <= len(runs):
                queued.add(runs[index - 1])
    return queued


def _expand_indices(text):
    """'3', '1-4%2' or '[1-3,7]' (a pending array) -> task indices."""
    text = text.strip("[]").split("%")[0]
    result = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-", 1)
            result += range(int(a), int(b) + 1)
        elif part.isdigit():
            result.append(int(part))
    return result


def _directive_word(text):
    """text as one word of an #SBATCH line: sbatch reads a double-quoted word
    with a backslash escaping the next character; an unescaped # would start
    a comment."""
    return '"' + re.sub(r'(["\\#])', r"\\\1", text) + '"'


def _log_pattern(folder):
    """The --output pattern of the task logs in folder: % is sbatch's (%% for
    itself); a backslash would turn the pattern off, a line end end the line."""
    if "\\" in folder or "\n" in folder:
        raise SweepError("%s: Slurm cannot name its task logs under a path with a backslash or a line end" % folder)
    return _directive_word(os.path.join(folder.replace("%", "%%"), "%A_%a.out"))


def script(manifest, runs_file, count, width, helper, tessara, options):
    lines = ["#!/bin/bash",
             "#SBATCH --job-name=%s" % options.job_name,
             "#SBATCH --array=1-%d%s" % (count, "%%%d" % options.max_running if options.max_running else ""),
             "#SBATCH --output=%s" % _log_pattern(os.path.join(manifest.dir, "slurm")),
             "#SBATCH --ntasks=1",
             "#SBATCH --cpus-per-task=1"]
    for flag, value in (("time", options.time), ("mem", options.mem), ("partition", options.partition),
                        ("account", options.account)):
        if value:
            lines.append("#SBATCH --%s=%s" % (flag, value))
    for extra in options.sbatch_arg or []:
        lines.append("#SBATCH %s" % extra)
    lines += ["# Before the time limit the run is asked to stop at the end of its year and",
              "# write its checkpoint; the task then requeues itself and goes on from there.",
              "#SBATCH --signal=B:USR1@%d" % options.checkpoint_warning,
              "#SBATCH --requeue",
              "#SBATCH --open-mode=append"]
    command = " ".join(shlex.quote(w) for w in engine_parallel.runner_command(
        helper, "slurm", tessara, manifest.dir, options.checkpoint_every))
    lines += ["# Task i runs the run on line i of the list beside this script.",
              'run=$(sed -n "${SLURM_ARRAY_TASK_ID}p" %s)' % shlex.quote(runs_file),
              "printf -v directory 'runs/%%0*d' %d \"$run\"" % width,
              'exec %s "$directory"' % command,
              ""]
    return "\n".join(lines)


def submit(manifest, helper, tessara, options):
    folder = manifest.folder("slurm")
    earlier = _submissions(folder)
    queued = set() if options.dry_run else _queued(earlier)
    pending = []
    width = 4
    for run, state in status.states(manifest):
        width = len(run.directory) - len("runs/")
        if state.name not in (status.DONE, status.RUNNING) and run.run_id not in queued:
            pending.append(run.run_id)
    if queued:
        print("%d runs are still in the queue and are not submitted again" % len(queued))
    if not pending:
        print("nothing to submit: every run is done or queued")
        return 0
    if not options.dry_run and shutil.which("sbatch") is None:
        raise SweepError("sbatch is not installed (Debian package 'slurm-client'); --dry-run only writes the script")
    number = max([n for n, _, _ in earlier], default=0)
    # Slurm refuses array indices from MaxArraySize on (1001 by default):
    # more runs than that go as several arrays.
    limit = options.array_limit
    for first in range(0, len(pending), limit):
        number += 1
        _submit_one(manifest, folder, number, pending[first:first + limit], width, helper, tessara, options)
    return 0


def _submit_one(manifest, folder, number, runs, width, helper, tessara, options):
    runs_file = os.path.join(folder, "submit-%03d.runs" % number)
    script_file = os.path.join(folder, "submit-%03d.sbatch" % number)
    if options.dry_run:
        # A dry run leaves its script for reading, not as a submission.
        runs_file += ".dry"
        script_file = script_file.replace(".sbatch", ".dry.sbatch")
    with layout.create_text(runs_file) as f:
        f.writelines("%d\n" % i for i in runs)
    with layout.create_text(script_file) as f:
        f.write(script(manifest, runs_file, len(runs), width, helper, tessara, options))
    os.chmod(script_file, 0o755)
    if options.dry_run:
        print("wrote %s for %d runs (not submitted)" % (script_file, len(runs)))
        return
    out = subprocess.run(["sbatch", "--parsable", script_file], capture_output=True, text=True)
    if out.returncode != 0:
        os.remove(runs_file)
        os.remove(script_file)
        raise SweepError("%s: sbatch refused the job array: %s" % (script_file, " ".join(out.stderr.split())))
    job = out.stdout.strip().split(";")[0]
    with layout.create_text(os.path.join(folder, "submit-%03d.job" % number)) as f:
        f.write(job + "\n")
    print("submitted job array %s: %d runs (%s)" % (job, len(runs), script_file))
