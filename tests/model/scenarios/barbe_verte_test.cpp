// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "genetics/genes.h"
#include "model/individu.h"
#include "support/dossier_temporaire.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

using BarbeVerte_ = TestDansDossier;

TEST_F(BarbeVerte_, GreenBeardMateChoice)
{
    struct Cas {
        int scenario, preference, barbe, accepte;
    } cas[] = {
        {5, 3, 3, 1}, // actif preference, actif beard
        {5, 3, 2, 0}, // a beard in the middle state is not actif
        {5, 3, 0, 0},
        {5, 2, 0, 1}, // preference not actif: every male is accepted
        {3, 3, 0, 1}, // only scenario 5 looks at beards
    };
    for (const Cas& c : cas) {
        GenesDeTest g({{"simulation", 2}, {"scenario", c.scenario}, {"surface_gene", 2}, {"locus1", 1}, {"locus2", 10}, {"locus3", 11}});
        Individu femelle(ctx(), 0), male(ctx(), 0);
        fixe_gene(femelle, GENE_SEXE, 0);
        fixe_gene(femelle, GENE_PREF_BARBE_VERTE, c.preference);
        fixe_gene(male, GENE_SEXE, 1);
        fixe_gene(male, GENE_PREF_BARBE_VERTE, 0);
        fixe_gene(male, GENE_BARBE_VERTE, c.barbe);
        EXPECT_EQ(femelle.accepte(male, ctx()), c.accepte) << c.scenario << " " << c.preference << " " << c.barbe;
        EXPECT_EQ(male.accepte(femelle, ctx()), 1);
    }
}
