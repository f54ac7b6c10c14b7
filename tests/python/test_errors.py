# SPDX-License-Identifier: GPL-3.0-or-later
"""A fatal error of a run raises tessara.Error with the program's message and
leaves the run unusable but safe; the interpreter goes on."""

import pytest

import tessara
from conftest import read_bytes, reference_tso


def test_a_fatal_error_is_an_exception_and_the_run_stays_failed(tmp_path):
    # Scenario 3 reads parametre10 in its first year of exchanges.
    text = "".join(l for l in open(reference_tso("scenario3")) if not l.startswith("parametre10 "))
    (tmp_path / "sans_p10.tso").write_text(text)
    sim = tessara.Simulation(tmp_path / "sans_p10.tso", directory=tmp_path / "run")
    with pytest.raises(tessara.Error) as raised:
        sim.run()
    assert isinstance(raised.value, RuntimeError)
    assert raised.value.message == "3957105884"
    assert "3957105884" in str(raised.value)
    assert sim.state is tessara.State.FAILED
    # Every call that would compute raises again; the readers still answer.
    for call in (sim.step, sim.run, sim.close):
        with pytest.raises(tessara.Error):
            call()
    assert sim.year >= 0 and len(sim.curves()) == 1
    # As the program leaves them: the message logged, the recorded line kept.
    assert read_bytes(tmp_path / "run" / "tessara.err") == b"3957105884\n\n"
    assert len(read_bytes(tmp_path / "run" / "sans_p10.tsd").splitlines()) == 1
    with sim:  # leaving a failed run's block does not raise
        pass
    del sim
    # The interpreter and its thread are left clean: another run goes on.
    other = tessara.Simulation(reference_tso("bits"), directory=tmp_path / "after")
    assert other.run() is tessara.State.YEAR_LIMIT


@pytest.mark.parametrize("closed", [True, False])
def test_an_error_while_the_last_lines_are_written_is_an_exception_not_a_crash(closed, tmp_path):
    # The curve file replaced by a directory: the end of the run cannot
    # append its last lines, whether the run is closed or let go.
    sim = tessara.Simulation(reference_tso("bits"), directory=tmp_path)
    sim.step(3)
    (tmp_path / "bits.tsd").unlink()
    (tmp_path / "bits.tsd").mkdir()
    if closed:
        with pytest.raises(tessara.Error, match="reouverture fichier sauvegarde"):
            sim.close()
        assert sim.state is tessara.State.FAILED
    del sim
    assert read_bytes(tmp_path / "tessara.err").startswith(b"reouverture fichier sauvegarde")
