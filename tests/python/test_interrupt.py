# SPDX-License-Identifier: GPL-3.0-or-later
"""A long run can be stopped: Ctrl+C (a real SIGINT) stops run() and step()
after the current year, the run left usable, whether its scenario is
built in or written in Python; an interpreter whose daemon
thread is inside run() still exits, completing the run's files."""

import os
import signal
import subprocess
import sys
import time

import pytest

from conftest import ROOT, reference_tso

# More years than any test waits for.
FOREVER = 10 ** 8


def python(script, directory):
    """A Python running `script` in `directory`, with Ctrl+C handled as in a
    terminal whatever this process does with it."""
    return subprocess.Popen([sys.executable, "-c", script], cwd=str(directory), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


# The run's scenario: the built-in one, or scenario 3 written in Python,
# whose hooks take most of each year (Ctrl+C comes while one runs), or
# compiled (its hooks outside the interpreter).
SCENARIOS = {
    "built_in": "None",
    "python": "runpy.run_path(%r)['Exchange']()" % os.path.join(ROOT, "examples", "scenarios", "echange.py"),
    "compiled": "runpy.run_path(%r)['Exchange']()" % os.path.join(ROOT, "examples", "scenarios", "echange_compile.py"),
}
try:
    import numba  # noqa: F401
    WITHOUT_NUMBA = False
except ImportError:
    WITHOUT_NUMBA = True


@pytest.mark.parametrize("scenario", [
    pytest.param(s, marks=pytest.mark.skipif(s == "compiled" and WITHOUT_NUMBA,
                                             reason="numba is not installed (Debian: python3-numba)"))
    for s in sorted(SCENARIOS)])
@pytest.mark.parametrize("call", ["sim.run()", "sim.step(10 ** 9)"])
def test_ctrl_c_stops_a_long_call_after_a_year_and_the_run_goes_on(call, scenario, tmp_path):
    script = """
import runpy
import tessara
sim = tessara.Simulation(%r, directory=".", seed=4, nb_periodes_de_vie=%d, scenario=%s)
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
""" % (reference_tso("scenario3"), FOREVER, SCENARIOS[scenario], call)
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


def test_a_second_ctrl_c_stops_a_python_hook_that_never_returns(tmp_path):
    script = """
import time
import tessara
class Stuck(tessara.Scenario):
    def individual_bonus(self, ind, run):
        if run.year == 3:
            print("stuck", flush=True)
            while True:
                time.sleep(0.01)
        return 0
sim = tessara.Simulation(%r, directory=".", seed=4, nb_periodes_de_vie=%d, scenario=Stuck())
try:
    sim.run()
except tessara.Error as e:
    print(sim.state.name, e.message, flush=True)
""" % (reference_tso("scenario6"), FOREVER)
    p = python(script, tmp_path)
    try:
        assert p.stdout.readline() == "stuck\n"
        # The first is held for the end of the year, which never comes; the
        # second stops the hook, and the run fails as on any hook's error.
        p.send_signal(signal.SIGINT)
        time.sleep(0.5)
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=300)
    finally:
        p.kill()
    assert p.returncode == 0, err
    assert out.startswith("FAILED scenario 100 "), out
    assert "individual_bonus : KeyboardInterrupt" in out or "bonus_individuel : KeyboardInterrupt" in out, out
    with open(tmp_path / "scenario6.tsd") as f:
        assert len(f.readlines()) == 3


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
