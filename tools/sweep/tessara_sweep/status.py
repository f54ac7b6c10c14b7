# SPDX-License-Identifier: GPL-3.0-or-later
"""status: what became of every run, read from its directory alone.

    done         tessara exited 0 and left its curve file and its run log line
    failed       tessara exited with an error (1); its first error line is shown;
                 or its directory holds a symbolic link, which the run's files
                 are never read nor written through (the runner refuses to go
                 on with it, a fresh start removes it)
    incomplete   started but never recorded an end (killed, machine lost), stopped
                 by a signal, ended without its files, or its directory is gone
    running      a tessara-sweep-run holds the lock on its run.tso
    not started  nothing ran yet
"""

import fcntl
import json
import os
import stat
import struct

from . import layout

DONE, FAILED, INCOMPLETE, RUNNING, NOT_STARTED = "done", "failed", "incomplete", "running", "not started"
ORDER = [DONE, FAILED, INCOMPLETE, RUNNING, NOT_STARTED]
ENDED = (DONE, FAILED)


class State:
    __slots__ = ("name", "detail", "result")

    def __init__(self, name, detail="", result=None):
        self.name = name
        self.detail = detail
        self.result = result or {}

    def describe(self):
        return self.name + (": " + self.detail if self.detail else "")


_MISSING = object()


def _read_json(path):
    """The record, None when damaged, _MISSING when absent."""
    try:
        data = json.loads(layout.read_file(path))
    except FileNotFoundError:
        return _MISSING
    except (OSError, ValueError):
        return None
    return data if isinstance(data, dict) else None


def _first_line(path):
    try:
        for line in layout.read_file(path).decode("latin-1").splitlines():
            if line.strip():
                return line.strip()
    except OSError:
        pass
    return None


def first_error(directory):
    """The first non-blank line of tessara.err (messages may start with a line
    end), else of the run's stderr.txt (tessara could not start)."""
    return (_first_line(os.path.join(directory, "tessara.err")) or _first_line(os.path.join(directory, "stderr.txt"))
            or "no message in tessara.err")


def log_line_complete(directory):
    """The run log holds whole lines under its header: one per part of a run
    stopped and resumed, the last one the run's."""
    try:
        mem = layout.read_file(os.path.join(directory, "tessara.mem"))
        sgn = layout.read_file(os.path.join(directory, "tessara.sgn"))
    except OSError:
        return False
    return mem.endswith(b"\n") and sgn.count(b"\n") == 1


# struct flock of Linux: l_type, l_whence, l_start, l_len, l_pid.
_FLOCK = "hhqqi"


def lock_holder(path):
    """Process id of whoever holds a lock on the file (a tessara-sweep-run
    running the run), or None. Only asks: takes no lock itself."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
    except OSError:
        return None
    try:
        answer = fcntl.fcntl(fd, fcntl.F_GETLK, struct.pack(_FLOCK, fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
    except OSError:
        return None
    finally:
        os.close(fd)
    kind, _, _, _, pid = struct.unpack(_FLOCK, answer)
    return None if kind == fcntl.F_UNLCK else pid


def first_link(directory):
    """The name of the first entry of a run's directory that is a symbolic
    link, or None."""
    try:
        with os.scandir(directory) as entries:
            for entry in entries:
                if entry.is_symlink():
                    return entry.name
    except OSError:
        pass
    return None


def _regular_file(path):
    """A file of its own there: not a link to one."""
    try:
        return stat.S_ISREG(os.lstat(path).st_mode)
    except OSError:
        return False


def _resumes(directory):
    """What an incomplete run will do when run again."""
    return "; goes on from its checkpoint" if _regular_file(os.path.join(directory, layout.RUN_CHK)) else ""


def state_of(manifest, run):
    directory = manifest.run_path(run)
    try:
        mode = os.lstat(directory).st_mode
    except FileNotFoundError:
        return State(INCOMPLETE, "its directory %s is missing" % run.directory)
    if not stat.S_ISDIR(mode):
        return State(INCOMPLETE, "%s is not a directory of the experiment" % run.directory)
    holder = lock_holder(os.path.join(directory, layout.RUN_TSO))
    if holder is not None:
        return State(RUNNING, "process %d" % holder if holder > 0 else "")
    link = first_link(directory)
    result = _read_json(os.path.join(directory, layout.RESULT))
    if link is not None:
        return State(FAILED, "%s/%s is a symbolic link: a run's files are neither read nor written through links"
                     % (run.directory, link), result if isinstance(result, dict) else {})
    if result is None:
        return State(INCOMPLETE, "its end record is damaged")
    if result is _MISSING:
        started = _read_json(os.path.join(directory, layout.STARTED))
        if started is _MISSING:
            return State(NOT_STARTED)
        if started is None:
            return State(INCOMPLETE, "its start record is damaged")
        return State(INCOMPLETE, "started on %s, never ended%s" % (started.get("host", "?"), _resumes(directory)))
    code = result.get("exit_status")
    if "signal" in result:
        return State(INCOMPLETE, "killed by signal %s%s" % (result["signal"], _resumes(directory)), result)
    if code == 0:
        if not _regular_file(os.path.join(directory, layout.RUN_TSD)) or not log_line_complete(directory):
            return State(INCOMPLETE, "exit 0 but its curve file or run log line is missing", result)
        return State(DONE, "", result)
    if isinstance(code, int) and code > 128:
        return State(INCOMPLETE, "stopped by signal %d (exit %d)%s" % (code - 128, code, _resumes(directory)), result)
    error = result.get("error")
    return State(FAILED, "exit %s: %s" % (code, error if isinstance(error, str) else first_error(directory)), result)


def states(manifest):
    """(run, state) of every run, in run id order, one at a time."""
    for run in manifest.runs():
        yield run, state_of(manifest, run)


def not_well(run, state):
    return "  run %d (%s, combination %d, replicate %d): %s\n" % (run.run_id, run.directory, run.combination,
                                                                  run.replicate, state.describe())


def totals_line(counts):
    return "  " + "   ".join("%s %d" % (n, counts[n]) for n in ORDER) + "\n"


class Summary:
    """Counts by state, and the lines of the runs that did not end well
    (failed, incomplete, running)."""

    def __init__(self):
        self.counts = {name: 0 for name in ORDER}
        self.runs = 0
        self.bad = []

    def add(self, run, state):
        self.runs += 1
        self.counts[state.name] += 1
        if state.name not in (DONE, NOT_STARTED):
            self.bad.append(not_well(run, state))

    def all_done(self):
        return self.counts[DONE] == self.runs

    def write(self, out, table=()):
        """Totals, the lines of a table if given, the runs that did not end well."""
        out.write(totals_line(self.counts))
        out.writelines(table)
        if self.bad:
            out.write("\nruns that did not end well:\n")
            out.writelines(self.bad)


def report(manifest, out):
    """The status table: totals, then one line per combination, then every run
    that did not end well. Returns the Summary."""
    summary = Summary()
    headers = ["combination"] + manifest.varied + ORDER
    table = ["\n", "  ".join(headers) + "\n"]
    current, counts = None, None

    def close():
        if current is not None:
            cells = [current.combination] + [current.values[k] for k in manifest.varied] + [counts[n] for n in ORDER]
            table.append("  ".join("%*s" % (len(h), v) for h, v in zip(headers, cells)) + "\n")

    for run, state in states(manifest):
        summary.add(run, state)
        if current is None or run.combination != current.combination:
            close()
            current, counts = run, {name: 0 for name in ORDER}
        counts[state.name] += 1
    close()
    out.write("experiment %s: %d runs\n" % (manifest.dir, summary.runs))
    summary.write(out, table)
    return summary
