// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Users' scenarios: the modules the command line loads (`tessara
// --scenario-module PATH`), each registering scenarios under numbers from
// 100 up, and the scenario a run of such a number uses. Only the command
// line and an embedding program load code: a parameter file never does.

#include <memory>
#include <string>

#include "model/scenarios/utilisateur.h"

namespace tessara::scenario {
class Scenario;
}

namespace tessara::noyau {

// A user's scenario as registered: its object, under its number, with the
// name and version of the module that brought it.
struct ScenarioEnregistre {
    int numero = 0;
    std::string nom;
    std::shared_ptr<tessara::scenario::Scenario> objet;
    std::string module;
    std::string version_module;
};

// Loads the module at `chemin` (a shared library) and registers its
// scenarios for every run of the process. Fatal, before any run file is
// touched, when it cannot be loaded, lacks the entry points, was built for
// another interface version, registers a number outside 100..999, one
// already registered, or none.
void charge_module(const std::string& chemin);

// The scenario registered under `numero`, null when none is.
std::shared_ptr<const ScenarioEnregistre> scenario_enregistre(int numero);

// What to do so that a run has its user's scenario: on the command line,
// load its module; in an embedding program, give the run its object (a
// Python scenario, recorded as "python:MODULE.CLASS", only Python can).
// `module`: the one a checkpoint records, "" for a new run; `reprise`: the
// checkpoint the run goes on from, "" for a new run.
std::string pour_donner_le_scenario(const std::string& module, const std::string& reprise);

// The rules of a run of scenario `numero` (100 or more): `propre` when the
// run was given one (an embedded run's own object), else the registered
// one. Fatal, naming what to do, when there is neither.
std::unique_ptr<scenarios::Utilisateur> utilisateur_du_run(int numero, const ScenarioEnregistre* propre);

} // namespace tessara::noyau
