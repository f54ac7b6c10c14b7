// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/genes.h"
#include "genetics/table_genes.h"

#include <gtest/gtest.h>

#include "genetics/genome.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/genetique_test.h"

using namespace tessara::noyau;

using TableGenes_ = TestDansDossier;

// Checks how the gene table turns the loaded parameters into bit ranges on the genome, and how
// genes are then read through it. Declaring the table places the genes of the loci end to end and
// sets the genome length in the parameters; genomes built afterwards take that length, and must be
// decoded before their values are read. The tests also cover the single gene of optimisation mode,
// the two rules for a gene's maximum, and the fatal stops on bad loci, undeclared genes and
// lengths over the limit.
TEST_F(TableGenes_, LaysGenesSideBySideInLocusOrder)
{
    // surface_gene gives the width of the genes, but "sexe" keeps a single bit: 1 + 8 + 8 = 17
    // bits in all.
    GenesDeTest g({{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"locus3", 12}, {"surface_gene", 8}});
    EXPECT_EQ(ctx().genes.nom(0), "sexe");
    EXPECT_EQ(ctx().genes.debut(0), 0);
    EXPECT_EQ(ctx().genes.fin(0), 0);
    EXPECT_EQ(ctx().genes.nom(1), "temoin");
    EXPECT_EQ(ctx().genes.debut(1), 1);
    EXPECT_EQ(ctx().genes.fin(1), 8);
    EXPECT_EQ(ctx().genes.nom(2), "emetteur1");
    EXPECT_EQ(ctx().genes.debut(2), 9);
    EXPECT_EQ(ctx().genes.fin(2), 16);
    EXPECT_EQ(g->longueur_genome, 17);
    // Loci without a gene read as an empty name and the range 0 to 0, so the range alone does not
    // tell them from a one-bit gene at bit 0.
    for (int l = 3; l < 7; ++l) {
        EXPECT_EQ(ctx().genes.nom(l), "");
        EXPECT_EQ(ctx().genes.debut(l), 0);
        EXPECT_EQ(ctx().genes.fin(l), 0);
    }
    EXPECT_EQ(ctx().genes.locus_du_gene(GENE_EMETTEUR1), 2);
    EXPECT_FATAL(ctx().genes.locus_du_gene(GENE_COALITION), "gene non declare: 18\n");
    // 19 is past the last gene type, 18, and gets the same message as a known type that no locus
    // holds.
    EXPECT_FATAL(ctx().genes.locus_du_gene(19), "gene non declare: 19\n");
    EXPECT_FATAL(ctx().genes.nom(7), "44606439\n");
    EXPECT_FATAL(ctx().genes.debut(7), "76672028645\n");
    EXPECT_FATAL(ctx().genes.fin(-1), "76672028645\n");
}

TEST_F(TableGenes_, GenomeLengthLimits)
{
    // None of the seven is "sexe", so each takes the full width: 7 * 30 = 210 bits.
    Cles sept = {{"simulation", 2}, {"scenario", 3}, {"locus1", 2}, {"locus2", 3}, {"locus3", 4}, {"locus4", 5}, {"locus5", 6}, {"locus6", 7}, {"locus7", 8}, {"surface_gene", 30}};
    {
        GenesDeTest g(sept);
        EXPECT_EQ(g->longueur_genome, 210);
    }
    // The later key replaces the 30, and 7 * 31 = 217 bits is refused while the parameters load.
    sept.push_back({"surface_gene", 31});
    EXPECT_FATAL(GenesDeTest{sept}, "9477546385");
    EXPECT_FATAL(GenesDeTest({{"simulation", 2}, {"scenario", 3}, {"locus1", 19}}), "996777I7");
    {
        GenesDeTest g({{"nb_pts_cross", 15}});
    }
    EXPECT_FATAL(GenesDeTest({{"nb_pts_cross", 16}}), "8745437564");
}

TEST_F(TableGenes_, OptimisationModeDeclaresTemoinOverTheWholeGenome)
{
    // 200 bits are two for each of the maze's 100 cells, 8 bits hold an argument from 0 to 255,
    // and 100 bits are the ones to be counted.
    for (auto [evaluation, longueur] : {std::pair{0, 200}, {1, 8}, {2, 100}}) {
        GenesDeTest g({{"evaluation", evaluation}});
        EXPECT_EQ(g->longueur_genome, longueur);
        EXPECT_EQ(ctx().genes.nom(0), "temoin");
        EXPECT_EQ(ctx().genes.fin(0), longueur - 1);
        EXPECT_EQ(ctx().genes.locus_du_gene(GENE_TEMOIN), 0);
    }
    ParametresDeTest p;
    p->locus[2] = 4; // only a hand-made record can hold loci in this mode
    // An emptied table makes the refusal depend on the parameters alone, not on an earlier
    // declaration.
    ctx().genes = TableGenes{};
    EXPECT_FATAL(ctx().genes.declare(ctx().p), "0386458000");
}

TEST_F(TableGenes_, ValeurMaxFollowsInterpgen)
{
    Cles cles = {{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"surface_gene", 8}};
    {
        GenesDeTest g(cles);
        // Read as a binary number, eight bits reach 2^8 - 1 = 255.
        EXPECT_EQ(ctx().genes.valeur_max(1), 255);
        EXPECT_EQ(ctx().genes.valeur_max(0), 1);
        EXPECT_EQ(ctx().genes.valeur_max(5), 1); // an empty locus covers bit 0
    }
    cles.push_back({"interpgen", 1});
    GenesDeTest g(cles);
    // With interpgen 1 the maximum is one less than the number of bits: 7 for eight bits, 0 for
    // one. Code that divides by a maximum must allow for that 0.
    EXPECT_EQ(ctx().genes.valeur_max(1), 7);
    EXPECT_EQ(ctx().genes.valeur_max(0), 0);
}

TEST_F(TableGenes_, WithNeitherModeNothingIsDeclaredAndDecodingStops)
{
    // The reader refuses simulation 3; the table and the genome keep their guards.
    GenesDeTest g({{"simulation", 2}, {"scenario", 3}});
    g->simulation = 3;
    // The table was filled when the keys were loaded, so it is emptied and declared again under
    // the changed mode.
    ctx().genes = TableGenes{};
    ctx().genes.declare(ctx().p);
    EXPECT_EQ(g->longueur_genome, 0);
    EXPECT_FATAL(Genome(ctx()).expression(ctx().genes), "339494490");
}

TEST_F(TableGenes_, ReadsByGeneType)
{
    GenesDeTest g({{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 12}, {"surface_gene", 2}});
    Genome genome(ctx());
    // Fills "sexe" at bit 0 and the two bits of "emetteur1" at 1 and 2, so both genes stand at
    // their maximum.
    genome.remplit_champ(0, 2, 1, ctx().genes);
    genome.expression(ctx().genes);
    EXPECT_EQ(valeur_gene(genome, GENE_EMETTEUR1, ctx().genes), 3);
    EXPECT_EQ(max_gene(GENE_EMETTEUR1, ctx().genes), 3);
    EXPECT_TRUE(gene_actif(genome, GENE_SEXE, ctx().genes));
    EXPECT_TRUE(locus_actif(genome, 1));
    // An index past the last locus simply reads as not active here, whereas valeur_locus stops on
    // the same index.
    EXPECT_FALSE(locus_actif(genome, 7));
    EXPECT_DOUBLE_EQ(rapport_gene(genome, GENE_EMETTEUR1, ctx().genes), 1.0);
    EXPECT_FATAL(valeur_locus(genome, 7), "576224598");
    EXPECT_FATAL(gene_actif(genome, GENE_BARBE_VERTE, ctx().genes), "gene non declare: 11\n");
}
