// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/genome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "genetics/table_genes.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/genetique_test.h"

using namespace tessara::noyau;

namespace {

std::string bits_de(const Genome& g, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + g.bit(i));
    return s;
}

Genome genome_uniforme(int v)
{
    Genome g(ctx());
    g.remplit_champ(0, ctx().p.longueur_genome - 1, v, ctx().genes);
    return g;
}

// A social layout: "sexe" bit 0, "temoin" bits 1..4, "emetteur1" bits 5..8 (L = 9).
const Cles social = {{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"locus3", 12}, {"surface_gene", 4}};

} // namespace

using Genome_ = TestDansDossier;

TEST_F(Genome_, RandomConstruction)
{
    GenesDeTest g(social);
    {
        ScriptTirages s(ctx().tirages, {16383, 16384, 0, 32767, 16384, 0, 0, 0, 32767});
        Genome genome(ctx());
        EXPECT_EQ(s.restants(), 0);
        EXPECT_EQ(bits_de(genome, 9), "010110001");
        EXPECT_EQ(genome.bit(9), 0);
        EXPECT_EQ(genome.bit(209), 0);
        EXPECT_EQ(genome.loci[3].fort, -1);
        EXPECT_EQ(genome.loci[3].locus, 3);
    }
    // The three-humped evaluation: a bit is 0 only for draws 98 and 99 of 100.
    GenesDeTest bosses({{"evaluation", 1}});
    ScriptTirages s(ctx().tirages, {tirage_pour(98, 100), tirage_pour(97, 100), tirage_pour(99, 100), 0, 0, 0, 0, 32767});
    EXPECT_EQ(bits_de(Genome(ctx()), 8), "01011110");
}

TEST_F(Genome_, FieldValueFollowsInterpgen)
{
    Cles cles = social;
    for (int interpgen : {0, 1}) {
        cles.push_back({"interpgen", interpgen});
        GenesDeTest g(cles);
        Genome genome = genome_uniforme(0);
        genome.fixe_bit(1, 1);
        genome.fixe_bit(3, 1);
        genome.fixe_bit(4, 1);
        EXPECT_EQ(genome.valeur_champ(1, 4, ctx().genes), interpgen ? 3 : 11);
        EXPECT_EQ(genome.valeur_champ(5, 4, ctx().genes), 0);
        EXPECT_FATAL(genome.valeur_champ(-1, 2, ctx().genes), "339494490");
        EXPECT_FATAL(genome.valeur_champ(0, 9, ctx().genes), "339494490");
        EXPECT_FATAL(genome.distance(genome, 5, 4), "0339494490");
        EXPECT_FATAL(genome.remplit_champ(3, 9, 1, ctx().genes), "334490499");
    }
}

TEST_F(Genome_, FillImposeAndDistance)
{
    GenesDeTest g(social);
    Genome a = genome_uniforme(0);
    a.remplit_champ(5, 8, 7, ctx().genes); // values above 1 are stored as 1
    EXPECT_EQ(bits_de(a, 9), "000001111");
    a.remplit_champ(6, 5, 0, ctx().genes); // empty range
    EXPECT_EQ(bits_de(a, 9), "000001111");

    {
        ScriptTirages s(ctx().tirages, {32767, 32767}); // b = 0, c = 100: always 1
        a.impose_gene(1, 0, 100, ctx());
        EXPECT_EQ(s.restants(), 0);
    }
    EXPECT_EQ(bits_de(a, 9), "011111111");
    {
        ScriptTirages s(ctx().tirages, {32767, 32767}); // b = 100, c = 0: always 0, both draws made
        a.impose_gene(1, 100, 0, ctx());
        EXPECT_EQ(s.restants(), 0);
    }
    EXPECT_EQ(bits_de(a, 9), "000001111");

    Genome b = genome_uniforme(1);
    EXPECT_FLOAT_EQ(a.distance(b, 0, 8), 5.0f / 9);
    EXPECT_FLOAT_EQ(a.distance_temoin(b, ctx().genes), 1.0f);
    EXPECT_FLOAT_EQ(a.distance_temoin(a, ctx().genes), 0.0f);
}

TEST_F(Genome_, CrossoverUsesCutsThenStartingParentThenFlipsInThatOrder)
{
    // L = 17, two cut points, taux_mutation 5: T = 85, one flip when its draw is below 85.
    GenesDeTest g({{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"locus3", 12}, {"surface_gene", 8}, {"nb_pts_cross", 2}, {"taux_mutation", 5}});
    Genome a = genome_uniforme(1), b = genome_uniforme(0), enfant = genome_uniforme(0);
    ScriptTirages s(ctx().tirages, {tirage_pour(12, 17), tirage_pour(5, 17), tirage_pour(1, 2), tirage_pour(84, 1000), tirage_pour(3, 17)});
    long long avant = ctx().tirages.nombre();
    enfant.croisement(a, b, ctx());
    EXPECT_EQ(ctx().tirages.nombre() - avant, 5);
    //                         cut at 5 -v      v- cut at 12; bit 3 flipped
    EXPECT_EQ(bits_de(enfant, 17), "11101000000011111");
    EXPECT_EQ(enfant.loci[1].valeur, 0); // records are not decoded by the crossover

    // No extra flip when its draw is not below T mod 1000; equal cuts cancel;
    // a cut at 0 switches before the first bit.
    ScriptTirages t(ctx().tirages, {tirage_pour(0, 17), tirage_pour(0, 17), tirage_pour(0, 2), tirage_pour(85, 1000)});
    enfant.croisement(a, b, ctx());
    EXPECT_EQ(bits_de(enfant, 17), std::string(17, '0'));
    ScriptTirages u(ctx().tirages, {tirage_pour(0, 17), tirage_pour(9, 17), tirage_pour(0, 2), tirage_pour(85, 1000)});
    enfant.croisement(a, b, ctx());
    EXPECT_EQ(bits_de(enfant, 17), "11111111100000000");
}

TEST_F(Genome_, CrossoverWithoutCutsCopiesOneParentAndTheFlipCountFollowsTheRate)
{
    GenesDeTest g({{"nb_pts_cross", 0}, {"evaluation", 0}, {"taux_mutation", 5}}); // L = 200: T = 1000
    Genome a = genome_uniforme(1), b = genome_uniforme(0), enfant(ctx());
    ScriptTirages s(ctx().tirages, {tirage_pour(0, 2), 0, tirage_pour(7, 200)});
    long long avant = ctx().tirages.nombre();
    enfant.croisement(a, b, ctx());
    EXPECT_EQ(ctx().tirages.nombre() - avant, 3); // exactly one flip, its draw made anyway
    std::string attendu(200, '0');
    attendu[7] = '1';
    EXPECT_EQ(bits_de(enfant, 200), attendu);
}

TEST_F(Genome_, PackedBitsReadAsOneBitAtATimeAcrossWordBoundaries)
{
    // Two patterns of 210 bits, read back bit by bit, as binary numbers, as
    // counts of ones and as distances over ranges that start, end or cross
    // the words' edges (64, 128, 192).
    std::string x, y;
    unsigned etat = 12345;
    for (int i = 0; i < Genome::TAILLE; ++i) {
        etat = etat * 1103515245u + 12345u;
        x += (etat >> 16) & 1 ? '1' : '0';
        y += (etat >> 17) & 1 ? '1' : '0';
    }
    Genome a(Genome::AReprendre{}), b(Genome::AReprendre{});
    for (int i = 0; i < Genome::TAILLE; ++i) {
        a.fixe_bit(i, x[static_cast<std::size_t>(i)] - '0');
        b.fixe_bit(i, y[static_cast<std::size_t>(i)] - '0');
    }
    EXPECT_EQ(bits_de(a, Genome::TAILLE), x);
    const int plages[][2] = {{0, 0}, {0, 63}, {63, 64}, {60, 70}, {64, 127}, {100, 163}, {127, 192}, {150, 209}, {0, 209}, {209, 209}, {191, 191}, {1, 64}};
    for (const auto& p : plages) {
        const int debut = p[0], fin = p[1];
        int uns = 0, differences = 0;
        std::uint64_t valeur = 0;
        for (int i = debut; i <= fin; ++i) {
            const auto k = static_cast<std::size_t>(i);
            uns += x[k] - '0';
            differences += x[k] != y[k];
            valeur = valeur * 2 + static_cast<std::uint64_t>(x[k] - '0');
        }
        EXPECT_EQ(a.uns(debut, fin), uns) << debut << ".." << fin;
        EXPECT_FLOAT_EQ(a.distance(b, debut, fin), static_cast<float>(differences) / static_cast<float>(fin - debut + 1))
            << debut << ".." << fin;
        if (fin - debut < 64) {
            EXPECT_EQ(a.extrait(debut, fin - debut + 1), valeur) << debut << ".." << fin;
        }
    }
    // Set, cleared and flipped in place, the neighbours untouched.
    a.fixe_bit(64, 1);
    a.fixe_bit(63, 0);
    a.inverse_bit(128);
    x[64] = '1';
    x[63] = '0';
    x[128] = x[128] == '1' ? '0' : '1';
    EXPECT_EQ(bits_de(a, Genome::TAILLE), x);
}

TEST_F(Genome_, CrossoverCopiesRunsOfBitsAcrossWordEdges)
{
    // L = 200, cuts at 63 and 130: a's bits up to 62, b's from 63 to 129,
    // a's from 130; the bits past L stay as they were.
    GenesDeTest g({{"nb_pts_cross", 2}, {"evaluation", 0}, {"taux_mutation", 0}});
    ASSERT_EQ(ctx().p.longueur_genome, 200);
    Genome a = genome_uniforme(1), b = genome_uniforme(0), enfant = genome_uniforme(0);
    ScriptTirages s(ctx().tirages, {tirage_pour(130, 200), tirage_pour(63, 200), tirage_pour(1, 2), tirage_pour(999, 1000)});
    enfant.croisement(a, b, ctx());
    EXPECT_EQ(bits_de(enfant, Genome::TAILLE), std::string(63, '1') + std::string(67, '0') + std::string(70, '1') + std::string(10, '0'));
}

TEST_F(Genome_, FlagsThresholds)
{
    // One-bit gene (M = 1), two-bit gene (M = 3), eight-bit gene (M = 255).
    GenesDeTest g({{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"surface_gene", 2}});
    struct Cas {
        int locus, valeur, exprime, fort;
    } cas[] = {{0, 0, 0, 0}, {0, 1, 1, 1}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 1, 1}};
    for (const auto& c : cas) {
        ValeurLocus v{c.locus, c.valeur, 0, -1};
        EXPECT_EQ(v.calcule_etat(ctx().genes), c.fort);
        EXPECT_EQ(v.exprime, c.exprime);
        EXPECT_EQ(v.dans_etat(1), c.exprime && c.fort);
        EXPECT_EQ(v.dans_etat(0), c.exprime && !c.fort);
    }
    ValeurLocus stocke{1, 3, 0, 0};
    EXPECT_EQ(stocke.etat(), 0); // computed flags are kept until computed again
    EXPECT_EQ(stocke.calcule_etat(ctx().genes), 1);
    ValeurLocus hors{7, 1, 0, -1};
    EXPECT_FATAL(hors.calcule_etat(ctx().genes), "875483378");

    GenesDeTest huit({{"simulation", 2}, {"scenario", 3}, {"locus1", 2}, {"surface_gene", 8}});
    for (auto [valeur, exprime, fort] : {std::tuple{127, 0, 0}, {128, 1, 0}, {191, 1, 0}, {192, 1, 1}}) {
        ValeurLocus v{0, valeur, 0, -1};
        EXPECT_EQ(v.calcule_etat(ctx().genes), fort) << valeur;
        EXPECT_EQ(v.exprime, exprime) << valeur;
    }
}
