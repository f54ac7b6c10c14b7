// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's context: everything of its run that the model reads and
// changes, owned by the run (run/simulation.h) and handed down explicitly.
// A population and its groups hold it; an individual's operations that need
// it take it as an argument. A signature that takes a `Contexte` may draw,
// count a death or report to the run's outputs; one that takes only a part of
// it (the parameters, the gene table) only reads that part.

#include "genetics/contexte_genetique.h"

namespace tessara::noyau {

class Reserve;
struct CompteursRun;
struct Numeros;
namespace scenarios {
struct Utilisateur;
}

struct Contexte : ContexteGenetique {
    // The year reached and the deaths so far.
    CompteursRun& compteurs;
    // Group and alliance numbers.
    Numeros& numeros;
    // Where the individuals live.
    Reserve& reserve;
    // A user's scenario, the run's when its `scenario` is 100 or more.
    const scenarios::Utilisateur* utilisateur = nullptr;
};

} // namespace tessara::noyau
