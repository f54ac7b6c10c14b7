"""status: what became of every run, read from its directory alone.

    done         tessara exited 0 and left its curve file and its run log line
    failed       tessara exited with an error (1); its first error line is shown
    incomplete   started but never recorded an end (killed, machine lost), stopped
                 by a signal, or ended without its files
    running      started on this machine by a process that is still alive
    not started  nothing ran yet
"""

import json
import os
import socket

from . import layout

DONE, FAILED, INCOMPLETE, RUNNING, NOT_STARTED = "done", "failed", "incomplete", "running", "not started"
ORDER = [DONE, FAILED, INCOMPLETE, RUNNING, NOT_STARTED]


class State:
    def __init__(self, name, detail="", result=None):
        self.name = name
        self.detail = detail
        self.result = result or {}

    def describe(self):
        return self.name + (": " + self.detail if self.detail else "")


def _read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def first_error(directory):
    """The first non-blank line of tessara.err (messages may start with a line end)."""
    try:
        with open(os.path.join(directory, "tessara.err"), "rb") as f:
            for line in f.read().decode("latin-1").splitlines():
                if line.strip():
                    return line.strip()
    except OSError:
        pass
    return "no message in tessara.err"


def log_line_complete(directory):
    try:
        with open(os.path.join(directory, "tessara.mem"), "rb") as f:
            mem = f.read()
        with open(os.path.join(directory, "tessara.sgn"), "rb") as f:
            sgn = f.read()
    except OSError:
        return False
    return mem.count(b"\n") == 1 and mem.endswith(b"\n") and sgn.count(b"\n") == 1


def _alive_here(started):
    if started.get("host") != socket.gethostname():
        return False
    pid = started.get("pid")
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return b"run-one" in f.read()
    except (OSError, TypeError):
        return False


def state_of(manifest, run):
    directory = manifest.run_path(run)
    result = _read_json(os.path.join(directory, layout.RESULT))
    if result is None:
        started = _read_json(os.path.join(directory, layout.STARTED))
        if started is None:
            if os.path.exists(os.path.join(directory, layout.STARTED)):
                return State(INCOMPLETE, "its start record is damaged")
            return State(NOT_STARTED)
        if _alive_here(started):
            return State(RUNNING, "on %s" % started.get("host"))
        return State(INCOMPLETE, "started on %s, never ended" % started.get("host", "?"))
    code = result.get("exit_status")
    if "signal" in result:
        return State(INCOMPLETE, "killed by signal %d" % result["signal"], result)
    if code == 0:
        if not os.path.isfile(os.path.join(directory, layout.RUN_TSD)) or not log_line_complete(directory):
            return State(INCOMPLETE, "exit 0 but its curve file or run log line is missing", result)
        return State(DONE, "", result)
    if code is not None and code > 128:
        return State(INCOMPLETE, "stopped by signal %d (exit %d)" % (code - 128, code), result)
    return State(FAILED, "exit %s: %s" % (code, first_error(directory)), result)


def states(manifest):
    return {r.run_id: state_of(manifest, r) for r in manifest.runs}


def report(manifest, out):
    """The status table: totals, then one line per combination, then every run not done."""
    all_states = states(manifest)
    combos = manifest.combinations()

    def counts(run_ids):
        c = {name: 0 for name in ORDER}
        for i in run_ids:
            c[all_states[i].name] += 1
        return c

    out.write("experiment %s: %d runs\n" % (manifest.dir, len(manifest.runs)))
    total = counts(all_states)
    out.write("  " + "   ".join("%s %d" % (n, total[n]) for n in ORDER) + "\n\n")
    headers = ["combination"] + manifest.varied + ORDER
    out.write("  ".join(headers) + "\n")
    for c, values in combos.items():
        cc = counts(r.run_id for r in manifest.runs if r.combination == c)
        cells = [c] + [values[k] for k in manifest.varied] + [cc[n] for n in ORDER]
        out.write("  ".join("%*s" % (len(h), v) for h, v in zip(headers, cells)) + "\n")
    others = [(i, s) for i, s in all_states.items() if s.name not in (DONE, NOT_STARTED)]
    if others:
        out.write("\nruns that did not end well:\n")
        for i, s in others:
            r = manifest.by_id[i]
            out.write("  run %d (%s, combination %d, replicate %d): %s\n"
                      % (i, r.directory, r.combination, r.replicate, s.describe()))
    return all_states
