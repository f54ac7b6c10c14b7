# SPDX-License-Identifier: GPL-3.0-or-later
"""The offer seeing its partner and the choice of partner, in Python: the
exchange written with offer_to makes the same draws (the reference files
byte for byte), sees the very receiver, and its resolve the amount before
noise; a partner chosen by choose_partner is the receiver; a choice that
cannot be an exchange fails the run."""

import os

import pytest

import tessara
from conftest import REFERENCES, read_bytes, reference_tso
from test_scenarios import example


def fields(ind):
    return (ind.age, ind.vitality, ind.score, ind.coalition, ind.gene("emetteur1"), ind.gene("recepteur1"))


def test_the_offer_sees_its_partner_and_the_resolution_the_amount_before_noise(tmp_path):
    base = example().Exchange

    class Seeing(base):
        def __init__(self):
            self.seen = None
            self.checked = 0
            self.noisy = 0

        def offer_to(self, ind, partner, run):
            self.seen = fields(partner)
            self.named = base.offer(self, ind, run)
            return self.named

        def resolve(self, exchange, run):
            assert fields(exchange.receiver) == self.seen
            assert exchange.offered == self.named
            self.checked += 1
            self.noisy += exchange.amount != exchange.offered
            base.resolve(self, exchange, run)

    Seeing.offer = tessara.Scenario.offer
    scenario = Seeing()
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path, scenario=scenario)
    sim.run()
    sim.close()
    assert scenario.checked > 100 and scenario.noisy > 0
    assert read_bytes(tmp_path / "scenario3.tsd") == read_bytes(os.path.join(REFERENCES, "scenario3", "scenario3.tsd"))


class Lowest(tessara.Scenario):
    """Each member gets a coalition number of its own at the year's start;
    it offers to the member of lowest number other than itself."""

    number = 170

    def __init__(self):
        self.next = 1
        self.chosen = None
        self.exchanges = 0

    def year_start(self, member, run):
        member.set_coalition(self.next)
        self.next += 1

    def choose_partner(self, ind, group, run):
        others = [(m.coalition, k) for k, m in enumerate(group) if m.coalition != ind.coalition]
        if not others:
            return -1
        self.chosen = min(others)
        return self.chosen[1]

    def offer(self, ind, run):
        return 1

    def resolve(self, exchange, run):
        assert exchange.receiver.coalition == self.chosen[0]
        assert exchange.giver.coalition != exchange.receiver.coalition
        self.exchanges += 1


def test_a_partner_chosen_is_the_receiver(tmp_path):
    scenario = Lowest()
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path, scenario=scenario, nb_periodes_de_vie=3)
    assert sim.run() is tessara.State.YEAR_LIMIT
    # Every member of a group of two or more offers once a round.
    assert scenario.exchanges > sim.parameters["nb_interactions"]


@pytest.mark.parametrize("choice, message", [
    (lambda self, ind, group, run: [k for k, m in enumerate(group) if m.coalition == ind.coalition][0],
     "l'individu lui-meme"),
    (lambda self, ind, group, run: len(group), "membre"),
])
def test_a_choice_that_is_no_exchange_fails_the_run(choice, message, tmp_path):
    scenario = type("Bad", (Lowest,), {"choose_partner": choice})()
    sim = tessara.Simulation(reference_tso("scenario3"), directory=tmp_path, scenario=scenario)
    with pytest.raises(tessara.Error, match=message):
        sim.run()


def test_offer_and_offer_to_together_are_refused():
    class Both(tessara.Scenario):
        def offer(self, ind, run):
            return 1

        def offer_to(self, ind, partner, run):
            return 1

        def resolve(self, exchange, run):
            pass

    with pytest.raises(TypeError, match="offer and offer_to"):
        tessara.Simulation(reference_tso("scenario3"), scenario=Both())
