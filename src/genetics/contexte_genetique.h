// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the genetics of a run read and change of that run: its parameters,
// its gene table, its draws, the optimiser's yearly state (the three humps'
// resources, the maze's crowding), and where it reports to the outputs. The run owns all of them and hands
// this down to every genome operation that needs them; the model's context
// (model/contexte.h) extends it with the rest of the run.

#include <string>

namespace tessara::noyau {

class Parametres;
class Sortie;
class TableGenes;
class Tirages;
struct EtatOptimiseur;
namespace labyrinthe {
struct Etat;
}

struct ContexteGenetique {
    Parametres& p;
    TableGenes& genes;
    Tirages& tirages;
    EtatOptimiseur& optimiseur;
    labyrinthe::Etat& labyrinthe;
    // Where the run's own files go ("" : the current directory).
    const std::string& dossier;
    // What the run's outputs hear of the model (the text display, pictures,
    // the alliance and maze files).
    Sortie& sortie;
};

} // namespace tessara::noyau
