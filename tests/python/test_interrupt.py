# SPDX-License-Identifier: GPL-3.0-or-later
"""A long run can be stopped: Ctrl+C (a real SIGINT) stops run() and step()
after the current year, the run left usable; an interpreter whose daemon
thread is inside run() still exits, completing the run's files."""

import os
import signal
import subprocess
import sys
import time

import pytest

from conftest import reference_tso

# More years than any test waits for.
FOREVER = 10 ** 8


def python(script, directory):
    """A Python running `script` in `directory`, with Ctrl+C handled as in a
    terminal whatever this process does with it."""
    return subprocess.Popen([sys.executable, "-c", script], cwd=str(directory), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


@pytest.mark.parametrize("call", ["sim.run()", "sim.step(10 ** 9)"])
def test_ctrl_c_stops_a_long_call_after_a_year_and_the_run_goes_on(call, tmp_path):
    script = """
import tessara
sim = tessara.Simulation(%r, directory=".", seed=4, nb_periodes_de_vie=%d)
sim.step(2)
print("started", flush=True)
try:
    %s
    print("not interrupted")
except KeyboardInterrupt:
    year = sim.year
    print("interrupted", year, sim.state.name, flush=True)
    print("then", sim.step(3).name, sim.year - year, flush=True)
    sim.close()
    print("closed", sim.state.name, flush=True)
""" % (reference_tso("scenario3"), FOREVER, call)
    p = python(script, tmp_path)
    try:
        assert p.stdout.readline() == "started\n"
        time.sleep(0.5)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=300)
    finally:
        p.kill()
    assert p.returncode == 0, err
    lines = out.splitlines()
    interrupted = lines[0].split()
    assert interrupted[0] == "interrupted" and interrupted[2] == "RUNNING", out
    year = int(interrupted[1])
    assert 2 <= year < FOREVER
    # Usable: three more years, then the files completed, one line a year.
    assert lines[1:] == ["then RUNNING 3", "closed FINISHED"]
    with open(tmp_path / "scenario3.tsd") as f:
        assert len(f.readlines()) == year + 3 + 1


def test_the_interpreter_exits_while_a_daemon_thread_is_inside_run(tmp_path):
    (tmp_path / "tessara.mem").touch()
    script = """
import threading, time
import tessara
sim = tessara.Simulation(%r, directory=".", seed=4, nb_periodes_de_vie=%d)
threading.Thread(target=sim.run, daemon=True).start()
while sim.year < 5:
    time.sleep(0.01)
print("leaving", flush=True)
""" % (reference_tso("scenario3"), FOREVER)
    p = python(script, tmp_path)
    try:
        out, err = p.communicate(timeout=300)
    finally:
        p.kill()
    assert p.returncode == 0, err
    # In the sanitizer build, UBSan reports pybind11's dispatcher rethrowing
    # the daemon thread's forced unwind (an exception without an object) as
    # a reference bound to null: that line of the sanitizer is not the run's.
    err = "".join(l for l in err.splitlines(True)
                  if "reference binding to null pointer of type 'struct __forced_unwind'" not in l)
    assert out == "leaving\n" and err == ""
    # The exit stopped the run after a year and completed its files: whole
    # curve lines, and the run log line.
    with open(tmp_path / "scenario3.tsd") as f:
        lines = f.read().split("\n")
    assert lines[-1] == "" and len(lines) > 5
    assert [int(line.split("\t")[0]) for line in lines[:-1]] == list(range(len(lines) - 1))
    with open(tmp_path / "tessara.mem") as f:
        assert len(f.readlines()) == 1
