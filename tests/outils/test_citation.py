# SPDX-License-Identifier: GPL-3.0-or-later
"""CITATION.cff is valid Citation File Format 1.2.0: no validator of it is
packaged by Debian, so its rules that a citation needs are checked here
(the required keys, their types, the licence and the date)."""
import datetime
import os

import pytest

yaml = pytest.importorskip("yaml")
RACINE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


@pytest.fixture(scope="module")
def cff():
    with open(os.path.join(RACINE, "CITATION.cff")) as f:
        return yaml.safe_load(f)


def test_the_required_keys_are_there(cff):
    assert cff["cff-version"] == "1.2.0"
    for cle in ("message", "title"):
        assert isinstance(cff[cle], str) and cff[cle].strip()
    assert isinstance(cff["authors"], list) and cff["authors"]
    for auteur in cff["authors"]:
        # A person has a family name, an entity a name.
        assert auteur.get("family-names") or auteur.get("name"), auteur


def test_the_keys_are_of_the_format(cff):
    permises = {"abstract", "authors", "cff-version", "commit", "contact", "date-released", "doi",
                "identifiers", "keywords", "license", "license-url", "message", "preferred-citation",
                "references", "repository", "repository-artifact", "repository-code", "title", "type",
                "url", "version"}
    assert set(cff) <= permises, set(cff) - permises
    assert cff.get("type", "software") in ("software", "dataset")
    assert isinstance(cff["version"], str), "a version such as 1.10 must be quoted"
    assert isinstance(cff["date-released"], (datetime.date, str))
    datetime.date.fromisoformat(str(cff["date-released"]))
    assert all(isinstance(k, str) for k in cff.get("keywords", []))


def test_the_licence_is_the_one_of_the_sources(cff):
    assert cff["license"] == "GPL-3.0-or-later"
    with open(os.path.join(RACINE, "LICENSE")) as f:
        assert "GNU GENERAL PUBLIC LICENSE" in f.readline() + f.readline()
