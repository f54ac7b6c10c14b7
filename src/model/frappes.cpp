// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/frappes.h"

#include <algorithm>

#include "base/compteurs_run.h"
#include "base/parametres.h"
#include "model/contexte.h"
#include "model/fenwick.h"
#include "model/groupe.h"
#include "model/individu.h"
#include "model/liste.h"

namespace tessara::noyau {

Frappes::Frappes(Liste& groupes, const Contexte& c) : contexte_(c)
{
    if (groupes.premier())
        do {
            auto* g = static_cast<Groupe*>(groupes.courant());
            Place place{g, membres_.size(), 0, 0};
            Maillon* const curseur = g->courant();
            if (g->premier())
                do {
                    Individu* m = g->membre();
                    membres_.push_back(m);
                    vitalites_.push_back(m->vitalite());
                    etats_.push_back(m->age >= m->age_limite ? AGE_ATTEINT : 0);
                } while (g->suivant());
            g->pointe(curseur);
            place.taille = membres_.size() - place.debut;
            groupes_.push_back(place);
        } while (groupes.suivant());
    rangs_.assign(membres_.size() + groupes_.size(), 1);
    effectifs_.assign(groupes_.size() + 1, 0);
    for (std::size_t g = 0; g < groupes_.size(); ++g) {
        Place& p = groupes_[g];
        p.vivants = p.taille;
        int* const rangs = rangs_.data() + p.debut + g;
        if (p.taille <= PETIT_GROUPE) {
            for (std::size_t k = 0; k < p.taille; ++k)
                rangs[k] = static_cast<int>(k);
        } else {
            rangs[0] = 0;
            fenwick::construit(rangs, p.taille);
        }
        effectifs_[g + 1] = static_cast<int>(p.taille);
    }
    fenwick::construit(effectifs_.data(), groupes_.size());
}

bool Frappes::frappe(int r)
{
    const Parametres& p = contexte_.p;
    const std::size_t g = fenwick::cherche(effectifs_.data(), groupes_.size(), r);
    Place& place = groupes_[g];
    int* const rangs = rangs_.data() + place.debut + g;
    const bool petit = place.taille <= PETIT_GROUPE;
    const std::size_t rang = static_cast<std::size_t>(r);
    const std::size_t k =
        place.debut + (petit ? static_cast<std::size_t>(rangs[rang]) : fenwick::cherche(rangs, place.taille, r));
    place.dernier = static_cast<std::ptrdiff_t>(k);
    int& v = vitalites_[k];
    v = Individu::vitalite_apres(v, p.accident, 0, p);
    etats_[k] |= FRAPPE;
    // The death test of `Individu::meurt`, its age half read beforehand.
    if (!(etats_[k] & AGE_ATTEINT) && v >= p.vitalite_min)
        return false;
    etats_[k] |= MORT;
    if (petit)
        std::copy(rangs + rang + 1, rangs + place.vivants, rangs + rang);
    else
        fenwick::ajoute(rangs, place.taille, k - place.debut, -1);
    --place.vivants;
    fenwick::ajoute(effectifs_.data(), groupes_.size(), g, -1);
    ++contexte_.compteurs.nb_morts;
    return true;
}

void Frappes::applique()
{
    if (applique_)
        return;
    applique_ = true;
    const Parametres& p = contexte_.p;
    for (const Place& place : groupes_) {
        if (place.dernier < 0)
            continue;
        Groupe* g = place.groupe;
        // Where striking through the list leaves the cursor: on the last
        // member struck, or, when that strike killed it, on the member then
        // before it (the dead before it in the list had already left).
        Maillon* curseur = nullptr;
        for (std::size_t k = place.debut; k < place.debut + place.taille; ++k) {
            const std::uint8_t e = etats_[k];
            if (!(e & FRAPPE))
                continue;
            Individu* m = membres_[k];
            if (e & MORT) {
                g->pointe(m);
                delete g->extrait();
            } else {
                m->ajoute_vitalite(vitalites_[k], 1, p);
            }
            if (static_cast<std::ptrdiff_t>(k) == place.dernier)
                curseur = (e & MORT) ? g->courant() : m;
        }
        g->pointe(curseur);
    }
}

} // namespace tessara::noyau
