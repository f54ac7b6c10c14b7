#include "genetics/optimisation.h"

#include <cmath>

#include "genetics/genome.h"
#include "genetics/labyrinthe.h"
#include "base/erreur.h"
#include "base/pret_du_fil.h"
#include "base/parametres.h"

namespace {

constexpr int RESSOURCES_PAR_AN = 5;
thread_local PretDuFil<EtatOptimiseur> etat;

int compte_uns(const Genome& g)
{
    int n = 0;
    for (int i = 0; i < parametres().longueur_genome; ++i)
        n += g.bits[i];
    return n;
}

int sinus_avec_ressources(const Genome& g)
{
    int a = lit_bits(g, 0, 8);
    int f = fonction_sinus(a);
    if (etat().ressources[a] > 0) {
        --etat().ressources[a];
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
    return static_cast<int>(s * s * (255 - a) * 3 / 255 * 100);
}

void prete_optimiseur(EtatOptimiseur* e) { etat.prete(e); }

int ressources(int a) { return etat().ressources[a]; }

Evaluation evalue(const Genome& g, bool trace)
{
    switch (parametres().evaluation) {
    case 0: {
        labyrinthe::Marche m = labyrinthe::marche(g, trace);
        return {m.score, m.bosses, m.demi_tours};
    }
    case 1:
        return {sinus_avec_ressources(g), 0, 0};
    case 2:
        return {compte_uns(g), 0, 0};
    default:
        erreur("499463");
    }
}

int montre_meilleur(const Genome& g)
{
    const Parametres& p = parametres();
    if (p.simulation != 1)
        return 0;
    switch (p.evaluation) {
    case 0:
        labyrinthe::dessine(g);
        labyrinthe::marche(g, true);
        return 0;
    case 1:
        return lit_bits(g, 0, 8);
    case 2:
        return 0;
    default:
        erreur("449758763");
    }
}

void remise_annuelle()
{
    const Parametres& p = parametres();
    if (p.simulation != 1)
        return;
    switch (p.evaluation) {
    case 0:
        labyrinthe::raz_passages();
        break;
    case 1:
        for (int& r : etat().ressources)
            r = RESSOURCES_PAR_AN;
        break;
    case 2:
        break;
    default:
        erreur("497863");
    }
}
