// SPDX-License-Identifier: GPL-3.0-or-later
// The operations a profile of whole years shows on top: the ranking of a
// group, a partner pick, crossover and the yearly tally with distances.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "run/etat_run.h"
#include "model/groupe.h"

using namespace tessara::noyau;

namespace {

// The parameter file of the measured run.
const char* const TEXTE = "niveau_affichage 0\nsimulation 2\nscenario 3\nsauve_periode 1\nphoto_periode 0\n"
                          "nb_periodes_de_vie 10\naff_periode 1\nconvergence 0\ntaille_max_population 1000\n"
                          "age_max 20\nvitalite_max 100\nvitalite_min 10\ntaille_max_de_groupe 40\n"
                          "nombre_max_enfant 150\nmale_esp_enfant 150\nage_reproduction 3\ntaux_migration 5\n"
                          "taux_mutation 5\nsurface_gene 8\nnb_pts_cross 2\ndeperissement -5\ntaux_accident 10\n"
                          "niveau_bruit 10\naccident -30\nnombre_mutants_depart 0\nevaluation 0\n"
                          "partage_genetique 0\ninterpgen 0\nnb_interactions 5\nparametre1 20\nparametre2 20\n"
                          "parametre3 150\nparametre4 20\nparametre10 100\nparametre13 5\nparametre14 50\n"
                          "locus1 1\nlocus2 12\nlocus3 14\nlocus4 2\naff_distance 1\n";

// A scenario 3 run with 40-member groups, its parameters in a file of their
// own.
std::unique_ptr<Parametres> parametres_de_mesure()
{
    const char* nom = "/tmp/tessara-bench-operations.tso";
    if (std::FILE* f = std::fopen(nom, "w")) {
        std::fputs(TEXTE, f);
        std::fclose(f);
    }
    return std::make_unique<Parametres>(nom);
}

const Contexte& contexte()
{
    static EtatRun etat(parametres_de_mesure());
    return etat.contexte;
}

void Trie(benchmark::State& etat)
{
    Groupe g(contexte(), 40);
    for (auto _ : etat)
        g.trie(2);
}

void ChoisitInterlocuteur(benchmark::State& etat)
{
    Groupe g(contexte(), 40);
    g.premier();
    Individu* p = g.membre();
    for (auto _ : etat) {
        g.memorise();
        benchmark::DoNotOptimize(g.choisit_interlocuteur(3, p));
        g.restaure();
    }
}

void Croisement(benchmark::State& etat)
{
    const Contexte& c = contexte();
    Genome a(c), b(c), enfant(c);
    for (auto _ : etat) {
        enfant.croisement(a, b, c);
        benchmark::DoNotOptimize(enfant.bit(0));
    }
}

void StatistiquesAvecDistances(benchmark::State& etat)
{
    Groupe g(contexte(), 40);
    for (auto _ : etat)
        g.statistiques(1);
}

} // namespace

BENCHMARK(Trie);
BENCHMARK(ChoisitInterlocuteur);
BENCHMARK(Croisement);
BENCHMARK(StatistiquesAvecDistances);
