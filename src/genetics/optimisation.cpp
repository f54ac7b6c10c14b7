// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/optimisation.h"

#include <cmath>

#include "genetics/genome.h"
#include "genetics/labyrinthe.h"
#include "base/erreur.h"
#include "base/parametres.h"

namespace tessara::noyau {

namespace {

// Scores a genome by the evaluation the parameters select, with state in the context carried from
// one call to the next. Maze walks raise the crowding counters and sine evaluations use up
// resources, so a score depends on the evaluations before it. The yearly reset must come before
// the first sine evaluation, because resources start at 0 and an exhausted value pays a tenth.
constexpr int RESSOURCES_PAR_AN = 5;

int compte_uns(const Genome& g, int longueur)
{
    return g.uns(0, (longueur < Genome::TAILLE ? longueur : Genome::TAILLE) - 1);
}

int sinus_avec_ressources(const Genome& g, const ContexteGenetique& c)
{
    int a = lit_bits(g, 0, 8, c.p.longueur_genome);
    int f = fonction_sinus(a);
    if (c.optimiseur.ressources[a] > 0) {
        --c.optimiseur.ressources[a];
        return f;
    }
    return f / 10;
}

} // namespace

int fonction_sinus(int a)
{
    if (a == 0)
        return 0;
    constexpr double K = 9.42 / 255;
    double s = std::sin(a * K);
    // The angle runs from 0 to 9.42, just under three half-turns, hence three humps, and 255 - a
    // lowers each in turn: a = 42 gives 250, 127 gives 150, 212 gives 50.
    return static_cast<int>(s * s * (255 - a) * 3 / 255 * 100);
}

Evaluation evalue(const Genome& g, bool trace, const ContexteGenetique& c)
{
    switch (c.p.evaluation) {
    case 0: {
        labyrinthe::Marche m = labyrinthe::marche(g, trace, c);
        return {m.score, m.bosses, m.demi_tours};
    }
    case 1:
        return {sinus_avec_ressources(g, c), 0, 0};
    case 2:
        return {compte_uns(g, c.p.longueur_genome), 0, 0};
    default:
        erreur("499463");
    }
}

int montre_meilleur(const Genome& g, const ContexteGenetique& c)
{
    const Parametres& p = c.p;
    if (p.simulation != 1)
        return 0;
    switch (p.evaluation) {
    case 0:
        labyrinthe::dessine(g, c);
        // This is a full walk, not a replay: it raises the crowding counters, updates the last
        // move and may draw other random moves than the scored walk did.
        labyrinthe::marche(g, true, c);
        return 0;
    case 1:
        return lit_bits(g, 0, 8, p.longueur_genome);
    case 2:
        return 0;
    default:
        erreur("449758763");
    }
}

void remise_annuelle(const ContexteGenetique& c)
{
    const Parametres& p = c.p;
    if (p.simulation != 1)
        return;
    switch (p.evaluation) {
    case 0:
        labyrinthe::raz_passages(c.labyrinthe);
        break;
    case 1:
        for (int& r : c.optimiseur.ressources)
            r = RESSOURCES_PAR_AN;
        break;
    case 2:
        break;
    default:
        erreur("497863");
    }
}

} // namespace tessara::noyau
