// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/stat_genes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "genetics/genome.h"
#include "genetics/table_genes.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/genetique_test.h"

using namespace tessara::noyau;

using StatGenes_ = TestDansDossier;

namespace {
// "sexe" bit 0 and a two-bit "temoin" at bits 1..2.
const Cles deux_loci = {{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"surface_gene", 2}};

// Takes a value from 0 to 3 and writes it high bit first: 2 sets bit 1 and clears bit 2. The
// "sexe" bit stays 0. The decoding comes last, so that the decoded values match the bits just
// written.
Genome avec_temoin(int valeur)
{
    Genome g(ctx());
    g.remplit_champ(0, 2, 0, ctx().genes);
    g.fixe_bit(1, valeur >> 1);
    g.fixe_bit(2, valeur & 1);
    g.expression(ctx().genes);
    return g;
}
} // namespace

TEST_F(StatGenes_, CountsAndSumsFollowTheWeight)
{
    GenesDeTest p(deux_loci);
    StatGenes s;
    s.raz();
    Genome g2 = avec_temoin(2), g3 = avec_temoin(3);
    s.ajoute(g2, 1);
    s.ajoute(g3, 1);
    EXPECT_EQ(s.compte(1, 0), 1); // 2 of 3: middle state
    EXPECT_EQ(s.compte(1, 1), 1); // 3 of 3: actif
    // A weight of -1 takes out what the same genome added with 1.
    s.ajoute(g3, -1);
    EXPECT_EQ(s.compte(1, 1), 0);
    EXPECT_DOUBLE_EQ(s.somme(1), 2.0); // 2 + 3 - 3
    // A member that left leaves the record as if it had never come.
    StatGenes seul;
    seul.raz();
    seul.ajoute(g2, 1);
    EXPECT_TRUE(s == seul);
    // This entry holds the squares: 4 + 9 - 9 = 4. The deviation needs them as well as the plain
    // sum.
    EXPECT_EQ(s.sommes[1][1], 4.0);
    s.ajoute(g2, 1);
    EXPECT_FALSE(s == seul);
    // Loci run from 0 to 6 and states from 0 to 1; each call is one past an end.
    EXPECT_FATAL(s.compte(7, 0), "204856392\n");
    EXPECT_FATAL(s.compte(0, 2), "204856392\n");
}

TEST_F(StatGenes_, FinaliseNormalisesByTheLocusMaximum)
{
    GenesDeTest p(deux_loci);
    StatGenes s;
    s.raz();
    for (int v : {3, 3, 3})
        s.ajoute(avec_temoin(v), 1);
    StatGenes autre;
    autre.raz();
    autre.ajoute(avec_temoin(3), 1);
    s.fusionne(autre);
    // The merge brings the members to 3 + 1 = 4, the number to divide by: 12 / 4 = 3, over the
    // maximum 3, gives 1.
    s.finalise(4, ctx().genes);
    EXPECT_DOUBLE_EQ(s.moyenne(1), 1.0);
    EXPECT_DOUBLE_EQ(s.ecart(1), 0.0);

    StatGenes t;
    t.raz();
    t.ajoute(avec_temoin(0), 1);
    t.ajoute(avec_temoin(2), 1);
    t.finalise(2, ctx().genes);
    EXPECT_DOUBLE_EQ(t.moyenne(1), 1.0 / 3);
    // The mean square is (0 + 4) / 2 = 2, less the squared mean 1, which leaves 1; its root over
    // the maximum 3 is 1/3. The division is by the number of members, not by one less.
    EXPECT_DOUBLE_EQ(t.ecart(1), 1.0 / 3);

    StatGenes vide;
    vide.raz();
    vide.finalise(0, ctx().genes); // nothing happens
    EXPECT_EQ(vide.somme(1), 0.0);
}

TEST_F(StatGenes_, ZeroMaximumGivesZeroNotNaN)
{
    Cles cles = deux_loci;
    cles.push_back({"interpgen", 1}); // a one-bit gene has maximum 0
    GenesDeTest p(cles);
    StatGenes s;
    s.raz();
    Genome g = avec_temoin(3);
    g.expression(ctx().genes);
    s.ajoute(g, 1);
    s.finalise(1, ctx().genes);
    // Dividing by the maximum here would be 0 / 0, which is NaN in floating point.
    EXPECT_EQ(s.moyenne(0), 0.0);
    EXPECT_EQ(s.ecart(0), 0.0);
    EXPECT_FALSE(std::isnan(s.moyenne(0)));
}
