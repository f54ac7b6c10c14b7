// SPDX-License-Identifier: GPL-3.0-or-later
// The year's exchanges inside a group. What is offered, how a partner
// answers and what follows are the scenario's own (model/scenarios/); here
// each member in turn draws a partner and makes its offer, round after round.

#include "model/groupe.h"
#include "model/scenario.h"
#include "base/aleatoire.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"

namespace tessara::noyau {

namespace {
constexpr int TIRAGES_PARTENAIRE = 30;
constexpr int TIRAGES_SUPPLEMENTAIRES = 10;
} // namespace

void Groupe::interactions()
{
    const Parametres& p = contexte_.p;
    if (premier())
        do
            membre()->debut_interactions(contexte_);
        while (suivant());
    const scenarios::Regles& regles = scenarios::regles(p.scenario, contexte_);
    // Without an offer rule a round does nothing: the rounds are not walked.
    if (regles.offre)
        for (int k = 0; k < p.nb_interactions; ++k)
            echange(p.scenario);
    if (auto fin = regles.fin_annee)
        fin(*this, contexte_);
}

void Groupe::echange(int type)
{
    const scenarios::Regles& regles = scenarios::regles(type, contexte_);
    if (!regles.offre)
        return;
    const Contexte& c = contexte_;
    if (premier())
        do {
            Individu* p = membre();
            memorise();
            Individu* q = nullptr;
            if (regles.partenaire) [[unlikely]]
                q = regles.partenaire(*this, *p, c);
            else if (choisit_interlocuteur(type, p))
                q = membre();
            if (q) {
                if (c.utilisateur) [[unlikely]]
                    scenarios::partenaire_en_cours(*c.utilisateur, *q);
                int a = p->donne(type, c);
                regles.resout(*this, *p, *q, a, c);
            }
            restaure();
        } while (suivant());
}

int Groupe::choisit_interlocuteur(int type, Individu* p)
{
    const bool par_coalition = scenarios::regles(type, contexte_).partenaire_de_coalition;
    // Up to 40 draws.
    Tirages& t = contexte_.tirages;
    const Parametres& parametres_du_run = contexte_.p;
    Maillon* tire_au_sort = nullptr;
    // The share outside one's coalition, looked up once it is first needed.
    bool hors_lu = false;
    int hors = 0;
    for (int k = 0; k < TIRAGES_PARTENAIRE; ++k) {
        tire_au_sort = au_hasard(t, 0);
        if (tire_au_sort == p)
            continue;
        if (!par_coalition)
            return 1;
        if (!hors_lu) {
            hors = libres::hors_coalition(parametres_du_run);
            hors_lu = true;
        }
        if (t.dans(1000) < hors || membre()->id_coalition == p->id_coalition)
            return 1;
    }
    if (!par_coalition)
        return 0;
    if (tire_au_sort != p)
        return 1;
    for (int k = 0; k < TIRAGES_SUPPLEMENTAIRES; ++k)
        if (au_hasard(t, 0) != p && k < TIRAGES_SUPPLEMENTAIRES - 1)
            return 1;
    return 0;
}

} // namespace tessara::noyau
