// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario 3, exchange with return: an individual gives a partner vitality,
// the partner may give part of it back, and the giver joins the coalition of
// whoever returned the most to it so far.
//
// Free parameters: offre_max (largest offer, at a full "emetteur1" gene),
// cout_offre and cout_retour (each side's cost, percent of its amount),
// part_a_rendre (percent of the offer a full "recepteur1" gene returns),
// retours_max (returns a partner makes in a year), hors_coalition (per mille
// chance of a partner outside one's coalition), seuil_depart (leave a
// coalition returning less than this percent of the offer).

#include <cstdint>

#include "model/groupe.h"
#include "model/scenarios/part_du_gene.h"
#include "model/scenario.h"
#include "base/aleatoire.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"

namespace tessara::noyau {

namespace {

constexpr int NB_COALITIONS_MAX = 9999;

int montant_offert(const Individu& i, const Contexte& c)
{
    return scenarios::part_du_gene(libres::offre_max(c.p), i, GENE_EMETTEUR1, c.genes);
}

int montant_rendu(const Individu& i, int montant, const Contexte& c)
{
    return scenarios::part_du_gene(pourcentage(montant, libres::part_a_rendre(c.p)), i, GENE_RECEPTEUR1, c.genes);
}

void resout(Groupe& g, Individu& p, Individu& q, int a, const Contexte& contexte)
{
    const Parametres& pr = contexte.p;
    q.ajoute_vitalite(a, 0, pr);
    int c = 0;
    if (q.quota <= libres::retours_max(pr)) {
        c = q.repond(3, a, contexte);
        ++q.quota;
    }
    p.ajoute_vitalite(c, 0, pr);
    cumule(g.gain_emetteur, static_cast<std::int64_t>(c) - pourcentage(a, libres::cout_offre(pr)));
    cumule(g.gain_recepteur, static_cast<std::int64_t>(a) - pourcentage(c, libres::cout_retour(pr)));
    ++g.nb_echanges;
    if (p.meilleur_recu < c) {
        p.recu(c, 1);
        p.id_coalition = q.id_coalition;
    } else if (c < pourcentage(a, libres::seuil_depart(pr)) && p.id_coalition == q.id_coalition) {
        p.id_coalition = contexte.tirages.dans(NB_COALITIONS_MAX);
    }
}

} // namespace

const scenarios::Regles scenarios::echange_avec_retour = {
    .offre = montant_offert,
    .reponse = montant_rendu,
    .partenaire_de_coalition = true,
    .resout = resout,
    .resout_entre_les_deux = true,
};

} // namespace tessara::noyau
