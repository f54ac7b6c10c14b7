// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genetics/table_genes.h"
#include "model/groupe.h"
#include "model/scenarios/coalitions.h"
#include "model/scenario.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/echanges_test.h"
#include "support/fatal.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

using Coalitions_ = TestDansDossier;

// An offer of 30 from p, in coalition 1, goes through resout with q's coalition, best offer so far
// and quota varied. The rows pin both what q becomes and what p and the group record, whether q
// answers or not.
TEST_F(Coalitions_, OutcomeOfACoalitionOffer)
{
    // The _q fields are q's state before the offer; the others are what resout must leave behind,
    // with tirages the number of random draws it makes.
    struct Cas {
        int quota_q, meilleur_q, id_q;
        int id_apres, meilleur_apres, score_p, tirages;
    } cas[] = {
        // A better offer already received, another coalition: no return, no score.
        {0, 40, 2, 2, 40, 0, 0},
        // q joins p's coalition and returns 20, which earns p 20 * 50 / 40.
        {0, 10, 2, 1, 30, 25, 1},
        // Over its quota q joins nobody, but answers its own coalition.
        {6, 0, 1, 1, 0, 25, 1},
        {6, 0, 2, 2, 0, 0, 0},
    };
    for (const Cas& c : cas) {
        GenesDeTest g(cles_echanges(4, {{"parametre1", 40}, {"parametre2", 10}, {"parametre4", 20}, {"parametre5", 50}, {"parametre13", 5}}));
        Groupe gr(ctx(), -1);
        Individu* p = individu({.male = 1, .score = 0, .id_coalition = 1});
        Individu* q = individu({.male = 1, .id_coalition = c.id_q, .quota = c.quota_q});
        fixe_gene(*q, GENE_RECEPTEUR1, 2);
        q->meilleur_recu = c.meilleur_q;
        remplit(gr, {p, q});
        // Read only once both individuals exist, because building an individual draws random
        // numbers too.
        const long long avant = ctx().tirages.nombre();
        scenarios::coalitions.resout(gr, *p, *q, 30, contexte());
        // In these rows the single draw goes with an answer, so this one column also decides the
        // expected quota, vitalite and receiver gain.
        const bool repond = c.tirages == 1;
        EXPECT_EQ(ctx().tirages.nombre() - avant, c.tirages) << c.quota_q << " " << c.meilleur_q << " " << c.id_q;
        EXPECT_EQ(q->id_coalition, c.id_apres);
        // In the third row q answers yet its best offer stays 0, so the 30 is recorded only when q
        // joins through it.
        EXPECT_EQ(q->meilleur_recu, c.meilleur_apres);
        EXPECT_EQ(p->score, c.score_p);
        EXPECT_EQ(q->quota, repond ? c.quota_q + 1 : c.quota_q);
        EXPECT_EQ(q->vitalite(), repond ? 46 : 50); // 20 % of 20
        EXPECT_EQ(p->vitalite(), 50);               // the offer itself is not received
        // The sender's cost and the exchange count are the same in the refused rows: 10 percent of
        // 30 is charged whatever q does.
        EXPECT_EQ(gr.gain_emetteur, -3);
        EXPECT_EQ(gr.gain_recepteur, repond ? 30 - 4 : 30);
        EXPECT_EQ(gr.nb_echanges, 1);
    }
}

// The mean of 70 is taken over the two leaders, 60 and 80; over the three members it would be
// about 76. Only c's coalition lies above it, hence one efficient coalition.
TEST_F(Coalitions_, CoalitionSummary)
{
    GenesDeTest g(cles_echanges(4, {{"parametre9", 100}, {"parametre12", 50}}));
    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1, .vitalite = 10, .score = 30, .efficacite = 90, .id_coalition = 1});
    Individu* b = individu({.male = 1, .vitalite = 20, .score = 50, .efficacite = 60, .id_coalition = 1});
    Individu* c = individu({.male = 0, .vitalite = 5, .score = 20, .efficacite = 80, .id_coalition = 2});
    remplit(gr, {a, b, c});
    scenarios::coalitions.fin_annee(gr, ctx());
    EXPECT_EQ(gr.nb_coalitions, 2);
    // Coalition 1 is led by b (efficacite 60, while a has 90); coalition 2 by c.
    EXPECT_EQ(gr.nb_coalitions_efficaces, 1);
    // Around the mean 70: 200 / (e^(5/7) + 1) = 65.7 and 200 / (e^(-5/7) + 1) = 134.3.
    EXPECT_EQ(a->score, 31 * 65 / 100);
    // Integer arithmetic truncates at each step: the factor 65.7 becomes 65, 51 * 65 / 100 gives
    // 33, and half of that adds 16 to the vitalite.
    EXPECT_EQ(b->score, 51 * 65 / 100);
    EXPECT_EQ(c->score, 21 * 134 / 100);
    EXPECT_EQ(a->vitalite(), 10 + 20 / 2);
    EXPECT_EQ(b->vitalite(), 20 + 33 / 2);
    EXPECT_EQ(c->vitalite(), 5 + 28 / 2);
    EXPECT_EQ(a->efficacite, 90); // members keep their own values
    EXPECT_EQ(gr.nombre, 3);
}

// A lone coalition is its own mean, whichever member leads it, so the exponent is 0 and the factor
// 200 / 2 = 100. Being exactly at the mean still counts as efficient.
TEST_F(Coalitions_, CoalitionAtTheMeanEfficacite)
{
    struct Cas {
        int p9;
        std::vector<int> scores;
    } cas[] = {
        {100, {11, 26}}, // efficacite 100: score plus one
        {0, {50, 50}},   // parametre6 percent of the efficacite
    };
    for (const Cas& c : cas) {
        GenesDeTest g(cles_echanges(4, {{"parametre9", c.p9}, {"parametre6", 50}, {"parametre12", 0}}));
        Groupe gr(ctx(), -1);
        Individu* a = individu({.male = 1, .score = 10, .efficacite = 40, .id_coalition = 3});
        Individu* b = individu({.male = 1, .score = 25, .efficacite = 70, .id_coalition = 3});
        remplit(gr, {a, b});
        scenarios::coalitions.fin_annee(gr, ctx());
        EXPECT_EQ((std::vector<int>{a->score, b->score}), c.scores) << c.p9;
        EXPECT_EQ(gr.nb_coalitions, 1);
        EXPECT_EQ(gr.nb_coalitions_efficaces, 1);
        // With parametre12 at 0 none of the new score is turned into vitalite.
        EXPECT_EQ(a->vitalite(), 50);
    }
}

// The second argument decides what an absent id does: 1 gives back a blank record, which the
// caller must add with accueille, while 0 is fatal.
TEST_F(Coalitions_, FindingACoalitionRecord)
{
    GenesDeTest g(cles_echanges(4));
    ListeCoalitions liste(ctx());
    Coalition* r = liste.trouve_coalition(5, 1);
    EXPECT_EQ(r->score, -1);
    EXPECT_EQ(r->id_coalition, 5);
    EXPECT_EQ(r->effectif, 0);
    EXPECT_EQ(liste.nombre, 0); // not added by the search
    liste.accueille(r, 2);
    EXPECT_EQ(liste.trouve_coalition(5, 0), r);
    EXPECT_FATAL(liste.trouve_coalition(6, 0), "57737455832");
}

TEST_F(Coalitions_, CoalitionRecordCopiesFiveValuesAndNeverDies)
{
    GenesDeTest g(cles_echanges(4));
    Individu x(ctx(), 0);
    x.score = 33;
    x.ajoute_vitalite(44, 1, ctx().p);
    x.meilleur_recu = 55;
    x.rang = 6;
    x.efficacite = 77;
    x.id_coalition = 8;
    const std::string bits_x = bits_de(x);

    const long long avant = ctx().tirages.nombre();
    Coalition r(ctx());
    EXPECT_EQ(ctx().tirages.nombre() - avant, 13 + 6); // an individual built with age0 0
    EXPECT_EQ(r.effectif, 0);
    EXPECT_EQ(r.efficacite_max, 0);
    EXPECT_EQ(r.vitalite(), 0);

    // The id differs from x's 8, so a copy that overwrote it would show below.
    r.id_coalition = 9;
    r.age = 2;
    const std::string bits_r = bits_de(r);
    r.copie_membre(x, ctx());
    EXPECT_EQ(r.score, 33);
    EXPECT_EQ(r.vitalite(), 44);
    EXPECT_EQ(r.meilleur_recu, 55);
    EXPECT_EQ(r.rang, 6);
    EXPECT_EQ(r.efficacite, 77);
    EXPECT_EQ(r.id_coalition, 9);
    EXPECT_EQ(r.age, 2);
    EXPECT_EQ(bits_de(r), bits_r);
    EXPECT_EQ(x.score, 33);
    EXPECT_EQ(x.vitalite(), 44);
    EXPECT_EQ(bits_de(x), bits_x);

    // Age at its limit and vitalite driven far below zero, yet meurt must return 0 and leave the
    // death counter alone.
    r.age = r.age_limite;
    r.ajoute_vitalite(-1000, 1, ctx().p);
    EXPECT_EQ(r.meurt(ctx()), 0);
    EXPECT_EQ(contexte_de_test().compteurs.nb_morts, 0);
}
