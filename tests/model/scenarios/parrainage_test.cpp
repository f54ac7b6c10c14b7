// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "genetics/table_genes.h"
#include "model/groupe.h"
#include "model/scenario.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/echanges_test.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

using Parrainage_ = TestDansDossier;

TEST_F(Parrainage_, OutcomeOfAPatronageOffer)
{
    struct Cas {
        bool avait_parrain; // q follows another patron, who offered 10
        int capacite, offre;
        bool rejoint;
        int tirages;
    } cas[] = {
        {false, 1, 10, true, 1},
        {true, 1, 10, false, 0},  // not above the current offer: nothing at all
        {true, 1, 11, true, 1},   // leaves its patron for p
        {false, 0, 10, false, 1}, // p is full: q still pays for its answer
    };
    for (const Cas& c : cas) {
        GenesDeTest g(cles_echanges(7, {{"parametre4", 50}}));
        Groupe gr(ctx(), -1);
        Individu* p = individu({.male = 1});
        Individu* q = individu({.male = 1, .efficacite = 50});
        Individu* autre = individu({.male = 0});
        fixe_gene(*q, GENE_RECEPTEUR1, 1);
        fixe_gene(*q, GENE_RECEPTEUR2, 1);
        p->parrainage.reinitialise(0, c.capacite);
        autre->parrainage.reinitialise(0, 5);
        if (c.avait_parrain)
            q->parrainage.prend_parrain(&autre->parrainage, 10, 50, 4);
        remplit(gr, {p, q, autre});
        const long long avant = ctx().tirages.nombre();
        scenarios::parrainage.resout(gr, *p, *q, c.offre, contexte());
        EXPECT_EQ(ctx().tirages.nombre() - avant, c.tirages);
        // The answer is 0.5 * tan(-pi/8) + 0.25, so 4, at a cost of 2.
        EXPECT_EQ(q->vitalite(), c.tirages ? 48 : 50);
        EXPECT_EQ(q->parrainage.parrain, c.rejoint ? &p->parrainage : (c.avait_parrain ? &autre->parrainage : nullptr));
        EXPECT_EQ(p->parrainage.nb_disciples(), c.rejoint ? 1 : 0);
        EXPECT_EQ(p->parrainage.apport, c.rejoint ? 4 : 0);
        if (c.rejoint) {
            EXPECT_EQ(q->parrainage.offre, c.offre);
        }
        EXPECT_EQ(autre->parrainage.nb_disciples(), c.avait_parrain && !c.rejoint ? 1 : 0);
        EXPECT_EQ(gr.nb_echanges, 0);
        EXPECT_EQ(gr.gain_emetteur, 0);
        EXPECT_EQ(gr.gain_recepteur, 0);
    }
}

TEST_F(Parrainage_, PatronagePayout)
{
    struct Cas {
        int p5;
        int patron, disciple1, disciple2, seul; // vitality gained
    } cas[] = {
        // The patron keeps 2 / (2 + 2) of its score and gains 3 per disciple;
        // each disciple gets 100 / (2 + 2) from it and keeps its own score.
        {2, 50 + 6, 25 + 49, 25 + 64, 81},
        // Nobody keeps any of its own score; a division by 0 gives 0.
        {0, 0 + 6, 50, 50, 0},
    };
    for (const Cas& c : cas) {
        GenesDeTest g(cles_echanges(7, {{"parametre5", c.p5}, {"parametre9", 100}, {"parametre14", 3}, {"vitalite_max", 1000}}));
        Groupe gr(ctx(), -1);
        Individu* patron = individu({.male = 1, .vitalite = 0});
        Individu* d1 = individu({.male = 1, .vitalite = 0});
        Individu* d2 = individu({.male = 0, .vitalite = 0});
        Individu* seul = individu({.male = 0, .vitalite = 0});
        patron->parrainage.reinitialise(50, 5);
        d1->parrainage.reinitialise(10, 0);
        d2->parrainage.reinitialise(20, 0);
        seul->parrainage.reinitialise(30, 0);
        d1->parrainage.prend_parrain(&patron->parrainage, 5, 7, 7);
        d2->parrainage.prend_parrain(&patron->parrainage, 5, 8, 8);
        remplit(gr, {patron, d1, d2, seul});
        scenarios::parrainage.fin_annee(gr, ctx());
        // Amounts gathered 65, 10, 20, 30 give the ranks 1, 4, 3, 2.
        EXPECT_EQ(patron->rang, 1);
        EXPECT_EQ(seul->rang, 2);
        EXPECT_EQ((std::vector<int>{patron->score, d1->score, d2->score, seul->score}),
                  (std::vector<int>{100, 49, 64, 81}));
        EXPECT_EQ(patron->vitalite(), c.patron) << c.p5;
        EXPECT_EQ(d1->vitalite(), c.disciple1) << c.p5;
        EXPECT_EQ(d2->vitalite(), c.disciple2) << c.p5;
        EXPECT_EQ(seul->vitalite(), c.seul) << c.p5;
    }
}
