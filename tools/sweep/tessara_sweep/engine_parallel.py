# SPDX-License-Identifier: GPL-3.0-or-later
"""run: every run not done, through GNU parallel.

The runs to do are read from their directories once, at the start, and
written to parallel/pending; GNU parallel starts one tessara-sweep-run per
line, which works in that run's directory alone. A run done meanwhile by
another engine is left alone by tessara-sweep-run, a run being run by another
process too.

Ctrl+C (or SIGTERM, SIGHUP) stops GNU parallel, which stops its runs: each
tessara ends its year, writes its checkpoint, completes its files and the run
is recorded incomplete. The summary is printed all the same, and the next
`run` goes on with those runs from their checkpoints (a run killed outright
goes on from its last periodic checkpoint, --checkpoint-every, else from the
start).
"""

import os
import shutil
import signal
import subprocess
import sys

from . import layout, status
from .errors import SweepError

HELPER = "tessara-sweep-run"


def helper_beside(tessara):
    """tessara-sweep-run, built and installed beside tessara."""
    helper = os.path.join(os.path.dirname(tessara), HELPER)
    if not os.access(helper, os.X_OK):
        raise SweepError("no %s beside %s (it is built and installed with tessara)" % (HELPER, tessara))
    return helper


def runner_command(helper, engine, tessara, experiment_dir, checkpoint_every):
    """tessara-sweep-run and its arguments but the run's directory."""
    every = ["--checkpoint-every", str(checkpoint_every)] if checkpoint_every else []
    return [helper] + every + [engine, tessara, experiment_dir]


def _keep_old_log(joblog):
    """Each run's job log is kept: joblog, then joblog.1, joblog.2, ..."""
    if not os.path.lexists(joblog):
        return
    n = 1
    while os.path.lexists("%s.%d" % (joblog, n)):
        n += 1
    os.rename(joblog, "%s.%d" % (joblog, n))


def run(manifest, jobs, tessara, sshloginfile=None, checkpoint_every=None):
    if shutil.which("parallel") is None:
        raise SweepError("GNU parallel is not installed (Debian package 'parallel')")
    helper = helper_beside(tessara)
    folder = manifest.folder("parallel")
    pending_file = os.path.join(folder, "pending")
    pending = busy = done = 0
    with layout.create_text(pending_file + ".part") as f:
        for run, state in status.states(manifest):
            if state.name == status.DONE:
                done += 1
            elif state.name == status.RUNNING:
                busy += 1
            else:
                pending += 1
                f.write(run.directory + "\n")
    os.replace(pending_file + ".part", pending_file)
    if busy:
        print("%d runs are running in other processes and are left to them" % busy)
    if not pending:
        print("every run is done" if not busy else "nothing else to do")
        return 0 if not busy else 1

    joblog = os.path.join(folder, "joblog")
    _keep_old_log(joblog)
    # --ungroup: each run says one line, written at once when its runner
    # ends; gathering it in temporary files cost GNU parallel about 3 ms a run.
    command = ["parallel", "--ungroup", "--quote", "--jobs", str(jobs), "--joblog", joblog]
    if sys.stderr.isatty():
        command.append("--bar")
    if sshloginfile:
        command += ["--sshloginfile", sshloginfile]
    command += runner_command(helper, "parallel", tessara, manifest.dir, checkpoint_every)
    command += ["{}", "::::", pending_file]
    print("%d runs to do, %d done" % (pending, done), flush=True)
    stopped = _run_engine(command)

    summary = status.Summary()
    for run, state in status.states(manifest):
        summary.add(run, state)
    if stopped:
        print("stopped by signal %d: the runs in progress are recorded incomplete, the next run goes on with them"
              % stopped)
    print("done %d of %d runs" % (summary.counts[status.DONE], summary.runs))
    summary.write(sys.stdout)
    if stopped:
        return 128 + stopped
    return 0 if summary.all_done() else 1


def _run_engine(command):
    """Runs GNU parallel to its end; a signal to this tool stops it. Returns the
    signal that stopped it, or 0.

    parallel runs in a session of its own, so that it hears a Ctrl+C once, from
    here; SIGINT makes it stop its jobs (TERM, then KILL after a while)."""
    received = []

    def stop(signum, _frame):
        received.append(signum)
        try:
            engine.send_signal(signal.SIGINT)
        except ProcessLookupError:
            pass

    # On a terminal the bar tells the progress; elsewhere each run says how it ended.
    quiet = {"stdout": subprocess.DEVNULL} if sys.stderr.isatty() else {}
    caught = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
    before = {s: signal.signal(s, signal.SIG_IGN) for s in caught}
    try:
        engine = subprocess.Popen(command, start_new_session=True, **quiet)
        for s in caught:
            signal.signal(s, stop)
        engine.wait()
    finally:
        for s, h in before.items():
            signal.signal(s, h)
    return received[0] if received else 0
