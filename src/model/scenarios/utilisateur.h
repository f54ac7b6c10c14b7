// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A user's scenario (numbers from 100 up): an object of the public scenario
// interface (include/tessara/scenario.h), from a module loaded by the
// command line (run/modules.h) or handed to an embedded run. Its rules are
// a `Regles` record like a built-in scenario's, whose hooks reach the object
// through the run's context and show it views of the model's objects.

#include <memory>
#include <string>
#include <vector>

#include "model/colonnes_annee.h"
#include "model/scenario.h"

namespace tessara::scenario {
class Scenario;
}

namespace tessara::noyau {

class Groupe;
class Individu;
class Population;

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
    // Its own columns (`ancien` empty), asked once.
    std::vector<DescriptionColonne> colonnes;
    // A record is being made: it draws nothing.
    mutable bool en_releve = false;
    // The offer being made: its partner, the amount before cost and noise.
    mutable const Individu* partenaire = nullptr;
    mutable int offert = 0;
};

// The values of the user's own columns for `population` as it stands, one
// per column.
std::vector<int> releve(const Utilisateur& u, Population& population, const Contexte& c);

// The record of `objet` under `numero`. Fatal when the object defines an
// offer without saying what it brings about (`resolution`).
std::unique_ptr<Utilisateur> fait_utilisateur(std::shared_ptr<tessara::scenario::Scenario> objet, int numero,
                                              std::string nom, std::string module, std::string version_module);

} // namespace scenarios

} // namespace tessara::noyau
