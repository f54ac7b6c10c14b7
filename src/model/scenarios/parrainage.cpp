// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario 7, patronage: a partner answers an offer better than the one it
// follows, and joins the offerer's followers while the offerer has room.
// After the exchanges members are ranked by what they gathered; a patron
// shares its score with its followers and gains vitality per follower.
// Offers and answers follow a tangent curve of efficacite and two genes.
//
// Free parameters: cout_offre and cout_retour (each side's cost, percent of
// its amount), dotation (start amount per point of efficacite, and the
// share a patron keeps), echelle_score (score scale of the rank curve),
// disciples_max (followers at a full "coalition" gene),
// vitalite_par_disciple.

#include <cstdint>

#include "model/groupe.h"
#include "model/scenarios/part_du_gene.h"
#include "model/scenario.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"

namespace tessara::noyau {

namespace {

// a / b with a division by 0 giving 0, taken wide and held at the 32-bit
// bounds (every operand may be a sum or product of 32-bit values).
int divise(std::int64_t a, std::int64_t b) { return b == 0 ? 0 : sature(a / b); }

int montant_offert(const Individu& i, const Contexte& c)
{
    return reponse_tangente(i.efficacite * 0.01, rapport_gene(i.genome, GENE_EMETTEUR1, c.genes),
                            rapport_gene(i.genome, GENE_EMETTEUR2, c.genes));
}

// The amount received plays no part.
int montant_rendu(const Individu& i, int, const Contexte& c)
{
    return reponse_tangente(i.efficacite * 0.01, rapport_gene(i.genome, GENE_RECEPTEUR1, c.genes),
                            rapport_gene(i.genome, GENE_RECEPTEUR2, c.genes));
}

void resout(Groupe&, Individu& p, Individu& q, int a, const Contexte& contexte)
{
    if (q.parrainage.offre_depassee(a)) {
        int b = q.repond(7, a, contexte);
        if (p.parrainage.peut_accueillir(b))
            q.parrainage.prend_parrain(&p.parrainage, a, b, b);
    }
}

void debut_annee(Individu& i, const Contexte& c)
{
    const Parametres& p = c.p;
    i.parrainage.reinitialise(produit_sature(i.efficacite, libres::dotation(p)),
                              scenarios::part_du_gene(libres::disciples_max(p), i, GENE_COALITION, c.genes));
}

// Ranks by the amount gathered, scores from the rank, then the payout.
void fin_annee(Groupe& g, const Contexte& c)
{
    const Parametres& pr = c.p;
    if (g.premier())
        do
            g.membre()->ajoute_score(g.membre()->parrainage.apport, 1);
        while (g.suivant());
    g.trie(2);
    const int p9 = libres::echelle_score(pr);
    if (g.premier())
        do
            g.membre()->ajoute_score(pourcentage(p9, reponse(static_cast<float>(g.membre()->rang), 2)), 1);
        while (g.suivant());
    const int p5 = libres::dotation(pr);
    const int p14 = libres::vitalite_par_disciple(pr);
    if (g.premier())
        do {
            Individu* m = g.membre();
            int s = 0;
            if (Parrainage* patron = m->parrainage.parrain) {
                Individu* P = patron->proprietaire();
                s = divise(P->score_courant(c), static_cast<std::int64_t>(patron->nb_disciples()) + p5);
            }
            int d = m->parrainage.nb_disciples();
            m->ajoute_vitalite(somme_saturee(s, divise(static_cast<std::int64_t>(p5) * m->score_courant(c),
                                                       static_cast<std::int64_t>(p5) + d)),
                               0, pr);
            m->ajoute_vitalite(produit_sature(p14, d), 0, pr);
        } while (g.suivant());
}

} // namespace

const scenarios::Regles scenarios::parrainage = {
    .offre = montant_offert,
    .reponse = montant_rendu,
    .resout = resout,
    .debut_annee = debut_annee,
    .fin_annee = fin_annee,
};

} // namespace tessara::noyau
