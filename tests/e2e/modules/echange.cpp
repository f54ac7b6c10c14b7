// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario 3, the exchange with return, written again as a user's module
// (scenario 103): the exchange's hooks through the public interface, with
// the draws in the built-in order.

#include <tessara/scenario.h>

namespace ts = tessara::scenario;

namespace {

// Plays one exchange between a giver and a receiver: the offer scales with a gene of the giver,
// the reply with a gene of the receiver. The resolution credits both amounts, books each side's
// gain net of cost and may then change the giver's coalition.
class Echange : public ts::Scenario {
public:
    Echange() { partenaires_de_coalition = true; }

    int offre(const ts::Individu& i, ts::Run& r) override
    {
        return ts::regle_de_trois(r.libre(1), i.gene("emetteur1"), i.gene_max("emetteur1"));
    }

    int reponse(const ts::Individu& i, int montant, ts::Run& r) override
    {
        return ts::regle_de_trois(ts::pourcentage(montant, r.libre(3)), i.gene("recepteur1"), i.gene_max("recepteur1"));
    }

    void resolution(ts::Echange& e, ts::Run& r) override
    {
        ts::Membre& p = e.donneur();
        ts::Membre& q = e.receveur();
        const int a = e.montant();
        q.ajoute_vitalite(a);
        int c = 0;
        // A count equal to the limit still replies: with a limit of 2, a count of 2 replies and 3
        // leaves c at 0.
        if (q.reponses() <= r.libre(13))
            c = e.repond(a);
        p.ajoute_vitalite(c);
        // The casts make both subtractions run in 64 bits.
        e.compte(static_cast<std::int64_t>(c) - ts::pourcentage(a, r.libre(2)),
                 static_cast<std::int64_t>(a) - ts::pourcentage(c, r.libre(4)));
        if (p.meilleur_recu() < c) {
            p.fixe_meilleur_recu(c);
            p.fixe_coalition(q.coalition());
        } else if (c < ts::pourcentage(a, r.libre(14)) && p.coalition() == q.coalition()) {
            // No other branch draws, so changing the conditions above shifts the draws that
            // follow.
            p.fixe_coalition(r.tirage(9999));
        }
    }
};

} // namespace

TESSARA_MODULE("echange", "2.1", module)
{
    module.enregistre<Echange>(103, "echange avec retour (module)");
}
