"""run: every run not done, through GNU parallel.

parallel is given the whole run list every time, with its job log and
--resume-failed: it skips what its log says succeeded, reruns what failed and
starts what never ran. Each job is `tessara-sweep run-one`, which does nothing
for a run already done, so a run done by another engine is not redone either.
"""

import csv
import os
import shutil
import subprocess
import sys

from . import status


def _joblog_succeeded(joblog):
    """Run ids that the job log records as succeeded."""
    ok = set()
    try:
        with open(joblog, newline="") as f:
            rows = list(csv.reader(f, delimiter="\t"))
    except OSError:
        return ok
    for row in rows[1:]:
        # Seq Host Starttime JobRuntime Send Receive Exitval Signal Command
        if len(row) >= 9 and row[6] == "0" and row[7] == "0":
            ok.add(int(row[0]))
    return ok


def run(manifest, jobs, tool, tessara, sshloginfile=None, extra=()):
    if shutil.which("parallel") is None:
        raise SystemExit("tessara-sweep: GNU parallel is not installed (Debian package 'parallel')")
    states = status.states(manifest)
    busy = [i for i, s in states.items() if s.name == status.RUNNING]
    pending = [i for i, s in states.items() if s.name not in (status.DONE, status.RUNNING)]
    if busy:
        print("%d runs are running on this machine and are left to finish" % len(busy))
    if not pending:
        print("every run is done")
        return 0

    folder = manifest.path("parallel")
    os.makedirs(folder, exist_ok=True)
    joblog = os.path.join(folder, "joblog")
    runs_list = os.path.join(folder, "runs")
    # Job sequence numbers are positions in this list: it always holds every run.
    with open(runs_list, "w") as f:
        f.writelines("%d\n" % r.run_id for r in manifest.runs)
    position = {r.run_id: n for n, r in enumerate(manifest.runs, 1)}
    # A run the log calls succeeded but that is not done (its directory was
    # lost, say) would be skipped: start a new log, run-one skips done runs.
    if any(position[i] in _joblog_succeeded(joblog) for i in pending):
        n = 1
        while os.path.exists("%s.%d" % (joblog, n)):
            n += 1
        os.rename(joblog, "%s.%d" % (joblog, n))

    command = ["parallel", "--quote", "--jobs", str(jobs), "--joblog", joblog, "--resume-failed"]
    if sys.stderr.isatty():
        command.append("--bar")
    if sshloginfile:
        command += ["--sshloginfile", sshloginfile]
    command += list(extra)
    command += [tool[0]] + tool[1:] + ["run-one", "--engine", "parallel", "--tessara", tessara, manifest.dir, "{}",
                                       "::::", runs_list]
    print("%d runs to do, %d done" % (len(pending), sum(1 for s in states.values() if s.name == status.DONE)))
    # On a terminal the bar tells the progress; elsewhere each run says how it ended.
    quiet = {"stdout": subprocess.DEVNULL} if sys.stderr.isatty() else {}
    subprocess.call(command, **quiet)
    after = status.states(manifest)
    left = [i for i, s in after.items() if s.name != status.DONE]
    print("done %d of %d runs" % (len(after) - len(left), len(after)))
    for i in left:
        print("  run %d: %s" % (i, after[i].describe()))
    return 0 if not left else 1
