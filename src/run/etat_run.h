// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every part of a run that its model reads and changes, owned together, and
// the context that refers to them: for a program that drives a population
// without the whole run (the benchmarks of single operations, the tests).

#include <memory>
#include <string>
#include <utility>

#include "base/aleatoire.h"
#include "base/compteurs_run.h"
#include "base/parametres.h"
#include "base/tirages.h"
#include "genetics/labyrinthe.h"
#include "genetics/optimisation.h"
#include "genetics/table_genes.h"
#include "model/contexte.h"
#include "model/individu.h"
#include "model/reserve.h"
#include "output/sorties.h"

namespace tessara::noyau {

struct EtatRun {
    // The gene table is laid out from `p` when `avec_genes`, else left in its
    // start state.
    explicit EtatRun(std::unique_ptr<Parametres> p, bool avec_genes = true, std::string dossier_run = "")
        : parametres(std::move(p)), dossier(std::move(dossier_run)), reserve(sizeof(Individu)), sorties(dossier)
    {
        if (avec_genes)
            genes.declare(*parametres);
    }
    EtatRun(const EtatRun&) = delete;
    EtatRun& operator=(const EtatRun&) = delete;

    std::unique_ptr<Parametres> parametres;
    TableGenes genes;
    Tirages tirages;
    EtatOptimiseur optimiseur;
    labyrinthe::Etat labyrinthe;
    std::string dossier;
    CompteursRun compteurs;
    Numeros numeros;
    Reserve reserve;
    Sorties sorties;
    Contexte contexte{{*parametres, genes, tirages, optimiseur, labyrinthe, dossier, sorties}, compteurs, numeros, reserve};
};

} // namespace tessara::noyau
