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

using EchangeAvecRetour_ = TestDansDossier;

TEST_F(EchangeAvecRetour_, OutcomeOfAnExchangeWithReturn)
{
    struct Cas {
        int quota_q, id_q, meilleur_p, p14;
        std::vector<int> script;
        int retour, id_p, meilleur_apres, tirages;
    } cas[] = {
        // Partner over its quota: no return; p leaves the shared coalition.
        {6, 7, 0, 10, {tirage_pour(4242, 9999)}, 0, 4242, 0, 1},
        {6, 7, 0, 0, {}, 0, 7, 0, 0},     // 0 % of the offer: nothing to fall short of
        {6, 9, 0, 10, {}, 0, 7, 0, 0},    // not the same coalition
        {5, 9, 0, 10, {}, 15, 9, 15, 1},  // best return so far: joins q's coalition
        {5, 7, 20, 10, {}, 15, 7, 20, 1}, // not the best, but enough: stays
    };
    for (const Cas& c : cas) {
        GenesDeTest g(cles_echanges(3, {{"parametre2", 10}, {"parametre3", 50}, {"parametre4", 20}, {"parametre13", 5}, {"parametre14", c.p14}}));
        Groupe gr(ctx(), -1);
        Individu* p = individu({.male = 1, .id_coalition = 7});
        Individu* q = individu({.male = 1, .id_coalition = c.id_q, .quota = c.quota_q});
        fixe_gene(*q, GENE_RECEPTEUR1, 3);
        p->meilleur_recu = c.meilleur_p;
        remplit(gr, {p, q});
        ScriptTirages s(ctx().tirages);
        for (int x : c.script)
            s.ajoute(x);
        const long long avant = ctx().tirages.nombre();
        scenarios::echange_avec_retour.resout(gr, *p, *q, 30, contexte());
        EXPECT_EQ(ctx().tirages.nombre() - avant, c.tirages) << c.quota_q << " " << c.id_q << " " << c.meilleur_p;
        EXPECT_EQ(p->vitalite(), 50 + c.retour);
        EXPECT_EQ(q->vitalite(), 50 + 30 - c.retour / 5); // the offer, less 20 % of the return
        EXPECT_EQ(q->quota, c.retour ? c.quota_q + 1 : c.quota_q);
        EXPECT_EQ(p->id_coalition, c.id_p);
        EXPECT_EQ(p->meilleur_recu, c.meilleur_apres);
        EXPECT_EQ(gr.gain_emetteur, c.retour - 3);
        EXPECT_EQ(gr.gain_recepteur, 30 - c.retour / 5);
        EXPECT_EQ(gr.nb_echanges, 1);
    }
}
