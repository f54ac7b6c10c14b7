// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/frappes.h"

#include "base/compteurs_run.h"
#include "base/parametres.h"
#include "model/contexte.h"
#include "model/fenwick.h"
#include "model/groupe.h"
#include "model/individu.h"
#include "model/liste.h"

namespace tessara::noyau {

// Plays random strikes on flat copies of the members, then carries the outcome to the real groups.
// The groups are loaded first, and the first strike builds the blocks and trees over them, so none
// may be added after that. `membres_` and `etats_` share one index, which a strike reaches from a
// rank among the living. Strikes leave flags and vitalities there, and applique reads them once to
// update or delete the members.
Frappes::Frappes(Liste& groupes, const Contexte& c) : contexte_(c)
{
    std::vector<Individu*> membres;
    if (groupes.premier())
        do {
            auto* g = static_cast<Groupe*>(groupes.courant());
            membres.clear();
            Maillon* const curseur = g->courant();
            if (g->premier())
                do
                    membres.push_back(g->membre());
                while (g->suivant());
            g->pointe(curseur);
            ajoute_groupe(g, membres);
        } while (groupes.suivant());
}

void Frappes::ajoute_groupe(Groupe* g, const std::vector<Individu*>& membres)
{
    if (membres.empty())
        return;
    // Records the start before the members are appended; the two zeros are filled in by prepare.
    groupes_.push_back({g, membres_.size(), membres.size(), 0, 0});
    for (Individu* m : membres) {
        membres_.push_back(m);
        // Read once, as strikes change only vitality: a member at its age limit dies at its first
        // strike, whatever vitality remains.
        const std::uint8_t age_atteint = m->age >= m->age_limite ? AGE_ATTEINT : 0;
        etats_.push_back({m->vitalite(), age_atteint});
    }
}

void Frappes::prepare()
{
    prete_ = true;
    std::size_t blocs = 0;
    for (Place& p : groupes_) {
        p.bloc = blocs;
        // Rounded up: 130 members take 3 blocks.
        p.blocs = (p.taille + 63) / 64;
        blocs += p.blocs;
    }
    masques_.assign(blocs, ~std::uint64_t{0});
    // Each group's tree has an unused entry 0, hence one more entry per group. Groups of 130 and
    // 10 members have 3 and 1 blocks, so their trees start at 0 and 4 in 6 entries.
    comptes_.assign(blocs + groupes_.size(), 64);
    effectifs_.assign(groupes_.size() + 1, 0);
    for (std::size_t g = 0; g < groupes_.size(); ++g) {
        const Place& p = groupes_[g];
        int* const comptes = comptes_.data() + p.bloc + g;
        comptes[0] = 0;
        // Trims the last block to the members it holds: 130 leaves 2, so mask 3 and count 2. A
        // remainder of 0 must skip this, or a full block would be emptied.
        if (const std::size_t reste = p.taille % 64; reste != 0) {
            masques_[p.bloc + p.blocs - 1] = (std::uint64_t{1} << reste) - 1;
            comptes[p.blocs] = static_cast<int>(reste);
        }
        fenwick::construit(comptes, p.blocs);
        effectifs_[g + 1] = static_cast<int>(p.taille);
    }
    fenwick::construit(effectifs_.data(), groupes_.size());
}

bool Frappes::frappe(int r)
{
    if (!prete_)
        prepare();
    const Parametres& p = contexte_.p;
    // Each search reduces r to a rank within what it found. With groups of 130 and 10 all alive, r
    // = 70 gives group 0, block 1, bit 6, so place 70; once that member is dead, r = 70 gives
    // place 71.
    const std::size_t g = fenwick::cherche(effectifs_.data(), groupes_.size(), r);
    Place& place = groupes_[g];
    int* const comptes = comptes_.data() + place.bloc + g;
    const std::size_t b = fenwick::cherche(comptes, place.blocs, r);
    std::uint64_t& masque = masques_[place.bloc + b];
    const int bit = fenwick::bit_de_rang(masque, r);
    const std::size_t k = place.debut + 64 * b + static_cast<std::size_t>(bit);
    place.dernier = static_cast<std::ptrdiff_t>(k);
    Etat& etat = etats_[k];
    int& v = etat.vitalite;
    v = Individu::vitalite_apres(v, p.accident, 0, p);
    etat.drapeaux |= FRAPPE;
    // The death test of `Individu::meurt`, its age half read beforehand.
    if (!(etat.drapeaux & AGE_ATTEINT) && v >= p.vitalite_min)
        return false;
    etat.drapeaux |= MORT;
    // The mask and both trees must lose the member together, or later ranks would land on the
    // wrong one. The valid range of r shrinks by one.
    masque &= ~(std::uint64_t{1} << bit);
    fenwick::ajoute(comptes, place.blocs, b, -1);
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
    for (Place& place : groupes_) {
        // No strike fell on this group, so its list and size already stand.
        if (place.dernier < 0)
            continue;
        Groupe* g = place.groupe;
        // Where striking through the list leaves the cursor: on the last
        // member struck, or, when that strike killed it, on the member then
        // before it (the dead before it in the list had already left).
        Maillon* curseur = nullptr;
        // The survivors close up at the front of the group's places.
        std::size_t survivants = place.debut;
        for (std::size_t k = place.debut; k < place.debut + place.taille; ++k) {
            const std::uint8_t e = etats_[k].drapeaux;
            Individu* m = membres_[k];
            // `survivants` never passes k, so closing up in place overwrites no member still to be
            // read.
            if (!(e & MORT))
                membres_[survivants++] = m;
            if (!(e & FRAPPE))
                continue;
            if (e & MORT) {
                g->pointe(m);
                delete g->extrait();
            } else {
                // Passes the vitality reached after all the member's strikes, not the change of
                // one.
                m->ajoute_vitalite(etats_[k].vitalite, 1, p);
            }
            if (static_cast<std::ptrdiff_t>(k) == place.dernier)
                curseur = (e & MORT) ? g->courant() : m;
        }
        // Done last because the removals above move the cursor.
        g->pointe(curseur);
        place.taille = survivants - place.debut;
    }
}

} // namespace tessara::noyau
