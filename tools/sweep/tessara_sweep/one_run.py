"""One run, as an engine starts it: a clean directory, tessara, a record of how it went.

Both engines call this (tessara-sweep run-one), so a run is the same wherever
it runs. The record, sweep-result.json, holds tessara's exit status (or the
signal that killed it), the wall time, the peak memory and where it ran.
"""

import json
import os
import resource
import shutil
import signal
import socket
import subprocess
import time

from . import layout, status


def _write_json(path, data):
    part = path + ".part"
    with open(part, "w") as f:
        json.dump(data, f, indent=1, sort_keys=True)
        f.write("\n")
        f.flush()
        os.fsync(f.fileno())
    os.replace(part, path)


def clean(directory):
    """Leaves only the run's parameter file: a rerun starts from nothing."""
    for name in os.listdir(directory):
        if name != layout.RUN_TSO:
            path = os.path.join(directory, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)


def run_one(manifest, run, tessara, engine):
    directory = manifest.run_path(run)
    before = status.state_of(manifest, run)
    if before.name == status.DONE:
        print("run %d is done already" % run.run_id)
        return 0
    if before.name == status.RUNNING:
        print("run %d is left to the process running it %s" % (run.run_id, before.detail))
        return 1
    clean(directory)
    host = socket.gethostname()
    _write_json(os.path.join(directory, layout.STARTED),
                {"host": host, "pid": os.getpid(), "engine": engine, "started": time.time()})
    # Every run keeps its own log line: tessara appends only to an existing file.
    open(os.path.join(directory, "tessara.mem"), "w").close()

    start = time.monotonic()
    with open(os.path.join(directory, "stdout.txt"), "wb") as out, \
            open(os.path.join(directory, "stderr.txt"), "wb") as err:
        child = subprocess.Popen([tessara, layout.RUN_TSO], cwd=directory, stdout=out, stderr=err,
                                 stdin=subprocess.DEVNULL)

        # A batch system's SIGTERM (time limit, scancel) or Ctrl+C reaches tessara,
        # which completes its files; the run is then recorded as stopped.
        def forward(signum, _frame):
            try:
                child.send_signal(signum)
            except ProcessLookupError:
                pass
        for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(s, forward)
        code = child.wait()
    wall = time.monotonic() - start
    peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss

    record = {"host": host, "engine": engine, "wall_seconds": round(wall, 3), "max_rss_kb": peak_kb,
              "ended": time.time(), "tessara": tessara}
    if code < 0:
        record["signal"] = -code
        record["exit_status"] = 128 - code
    else:
        record["exit_status"] = code
    _write_json(os.path.join(directory, layout.RESULT), record)
    state = status.state_of(manifest, run)
    print("run %d: %s" % (run.run_id, state.describe()))
    return 0 if state.name == status.DONE else (record["exit_status"] or 1)
