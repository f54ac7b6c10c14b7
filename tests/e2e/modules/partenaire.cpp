// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange of scenario 3 with an offer that sees its partner
// (offre_a, version 2): the same draws, the same files (103), the offer
// seeing the very receiver and the resolution the amount before noise; a
// scenario whose choice of partner is the member itself (171).

#include <array>
#include <cstdint>

#include <tessara/scenario.h>

namespace ts = tessara::scenario;

namespace {

class Echange : public ts::Scenario {
public:
    Echange() { partenaires_de_coalition = true; }

    // The offer as scenario 3's, seeing its partner: what it saw, for the
    // resolution to check it is the receiver.
    int offre_a(const ts::Individu& i, const ts::Individu& partenaire, ts::Run& r) override
    {
        vu_ = {partenaire.age(), partenaire.vitalite(), partenaire.score(), partenaire.coalition(),
               partenaire.gene("emetteur1"), partenaire.gene("recepteur1")};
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
        const std::array<int, 6> recoit = {q.age(), q.vitalite(), q.score(), q.coalition(), q.gene("emetteur1"),
                                           q.gene("recepteur1")};
        if (recoit != vu_)
            r.erreur("l'offre n'a pas vu le receveur");
        // The amount named, before cost and noise: what the offer returned.
        if (e.offert() != ts::regle_de_trois(r.libre(1), p.gene("emetteur1"), p.gene_max("emetteur1")))
            r.erreur("montant offert inexact");
        const int a = e.montant();
        q.ajoute_vitalite(a);
        int c = 0;
        if (q.reponses() <= r.libre(13))
            c = e.repond(a);
        p.ajoute_vitalite(c);
        e.compte(static_cast<std::int64_t>(c) - ts::pourcentage(a, r.libre(2)),
                 static_cast<std::int64_t>(a) - ts::pourcentage(c, r.libre(4)));
        if (p.meilleur_recu() < c) {
            p.fixe_meilleur_recu(c);
            p.fixe_coalition(q.coalition());
        } else if (c < ts::pourcentage(a, r.libre(14)) && p.coalition() == q.coalition()) {
            p.fixe_coalition(r.tirage(9999));
        }
    }

private:
    std::array<int, 6> vu_{};
};

// Chooses itself: a fatal error.
class Soi : public ts::Scenario {
public:
    int choisit_partenaire(const ts::Individu&, const ts::Groupe& g, ts::Run&) override { return g.taille() - 1; }
    int offre(const ts::Individu&, ts::Run&) override { return 1; }
    void resolution(ts::Echange&, ts::Run&) override {}
};

} // namespace

TESSARA_MODULE("partenaire", "1.0", module)
{
    module.enregistre<Echange>(103, "echange avec retour, offre au partenaire vu");
    module.enregistre<Soi>(171, "a soi-meme");
}
