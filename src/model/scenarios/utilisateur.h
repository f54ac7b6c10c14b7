// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user's scenario (numbers from 100 up): an object of the public scenario
// interface (include/tessara/scenario.h), from a module loaded by the
// command line (run/modules.h) or handed to an embedded run. Its rules are
// a `Regles` record like a built-in scenario's, whose hooks reach the object
// through the run's context and show it views of the model's objects.

#include <memory>
#include <string>

#include "model/scenario.h"

namespace tessara::scenario {
class Scenario;
}

namespace tessara::noyau {

class Groupe;

namespace scenarios {

struct Utilisateur {
    // The hooks the object defines, the others null.
    Regles regles;
    std::shared_ptr<tessara::scenario::Scenario> objet;
    int numero = 0;
    std::string nom;            // the scenario's name, as registered
    std::string module;         // the module's name ("python" for a Python class)
    std::string version_module; // the module's version
    // The group whose year is being computed (its number for the views).
    mutable const Groupe* groupe = nullptr;
};

// The record of `objet` under `numero`. Fatal when the object defines an
// offer without saying what it brings about (`resolution`).
std::unique_ptr<Utilisateur> fait_utilisateur(std::shared_ptr<tessara::scenario::Scenario> objet, int numero,
                                              std::string nom, std::string module, std::string version_module);

} // namespace scenarios

} // namespace tessara::noyau
