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
    // The walk that starts each member's year also fills the arrays the
    // rounds draw partners from; the rounds keep them in step.
    const scenarios::Regles& r = scenarios::regles(p.scenario, contexte_);
    const bool par_rang = r.offre && r.resout_entre_les_deux && p.nb_interactions > 0;
    par_rang_.clear();
    coalitions_.clear();
    if (!debut_d_annee_au_vieillissement(r) && premier())
        do {
            Individu* m = membre();
            m->debut_interactions(contexte_);
            if (par_rang) {
                par_rang_.push_back(m);
                coalitions_.push_back(m->id_coalition);
            }
        } while (suivant());
    // Without an offer rule a round does nothing: the rounds are not walked.
    partenaires_prets_ = par_rang;
    if (r.offre)
        for (int k = 0; k < p.nb_interactions; ++k)
            echange(p.scenario);
    partenaires_prets_ = false;
    if (auto fin = r.fin_annee)
        fin(*this, contexte_);
}

void Groupe::echange(int type) { echange(type, scenarios::regles(type, contexte_)); }

void Groupe::echange(int type, const scenarios::Regles& regles)
{
    if (!regles.offre)
        return;
    const Contexte& c = contexte_;
    if (regles.resout_entre_les_deux) {
        // The same draws in the same order as the walk below, read by rank:
        // the rounds move no member and change only the two coalitions.
        if (!premier())
            return;
        if (!partenaires_prets_)
            prepare_partenaires();
        const int n = static_cast<int>(par_rang_.size());
        for (int rang = 0; rang < n; ++rang) {
            Individu* p = par_rang_[static_cast<std::size_t>(rang)];
            const int r = choisit_par_rang(rang, regles.partenaire_de_coalition);
            if (r < 0)
                continue;
            Individu* q = par_rang_[static_cast<std::size_t>(r)];
            pointe(q);
            if (c.utilisateur) [[unlikely]]
                scenarios::partenaire_en_cours(*c.utilisateur, *q);
            int a = p->donne(type, c);
            regles.resout(*this, *p, *q, a, c);
            coalitions_[static_cast<std::size_t>(rang)] = p->id_coalition;
            coalitions_[static_cast<std::size_t>(r)] = q->id_coalition;
        }
        // Where the walk leaves it: on the last member.
        pointe(par_rang_.back());
        return;
    }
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

void Groupe::prepare_partenaires()
{
    par_rang_.clear();
    coalitions_.clear();
    for (Maillon* x = tete.lien; x->lien; x = x->lien) {
        auto* m = static_cast<Individu*>(x);
        par_rang_.push_back(m);
        coalitions_.push_back(m->id_coalition);
    }
}

int Groupe::choisit_par_rang(int rang, bool par_coalition)
{
    // Up to 40 draws in a row: the generator stays in registers between
    // them, unless a test scripts the draws.
    Tirages& tirages = contexte_.tirages;
    if (tirages.scripte()) [[unlikely]]
        return choisit_par_rang(tirages, rang, par_coalition);
    SerieDeTirages serie(tirages);
    return choisit_par_rang(serie, rang, par_coalition);
}

template <typename Source>
int Groupe::choisit_par_rang(Source& t, int rang, bool par_coalition)
{
    const int n = static_cast<int>(par_rang_.size());
    const int* coalitions = coalitions_.data();
    const int la_sienne = coalitions[rang];
    int r = -1;
    bool hors_lu = false;
    int hors = 0;
    for (int k = 0; k < TIRAGES_PARTENAIRE; ++k) {
        r = t.dans(n);
        if (r == rang)
            continue;
        if (!par_coalition)
            return r;
        if (!hors_lu) {
            hors = libres::hors_coalition(contexte_.p);
            hors_lu = true;
        }
        if (t.dans(1000) < hors || coalitions[r] == la_sienne)
            return r;
    }
    if (!par_coalition)
        return -1;
    if (r != rang)
        return r;
    for (int k = 0; k < TIRAGES_SUPPLEMENTAIRES; ++k) {
        const int s = t.dans(n);
        if (s != rang && k < TIRAGES_SUPPLEMENTAIRES - 1)
            return s;
    }
    return -1;
}

} // namespace tessara::noyau
