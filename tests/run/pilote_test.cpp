// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/pilote.h"

#include <gtest/gtest.h>

using namespace tessara::noyau;

// Leading dots are skipped before the cut is sought, so "..x.tso" gives "x". When nothing is left
// the name becomes "tessara", after the directory if there is one. Dots in directory names do not
// count.
TEST(NomDeBase, CutsTheFileNameAtItsFirstDotAndKeepsTheDirectory)
{
    struct Cas {
        const char* argument;
        const char* base;
    } cas[] = {
        {"run3.tso", "run3"},
        {"run3", "run3"},
        {"a.b.tso", "a"},
        {"..x.tso", "x"},
        {"./exp1.tso", "./exp1"},
        {"runs/a.b.tso", "runs/a"},
        {"...", "tessara"},
        {".", "tessara"},
        {"runs/..", "runs/tessara"},
        {"/tmp/r.v2/e.tso", "/tmp/r.v2/e"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(nom_de_base(c.argument), c.base) << c.argument;
    // No fixed length cuts the name: 3000 characters come back whole.
    std::string longue(3000, 'n');
    EXPECT_EQ(nom_de_base(longue + ".tso"), longue);
}

#include "genetics/table_genes.h"
#include "model/population.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "run/simulation.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/parametres_test.h"

namespace {

// A small bit-count optimiser run (the examples' settings) named "run" in the current directory.
class Pilote : public TestDansDossier {
protected:
    void lance(const Cles& cles)
    {
        Cles tout = {{"taille_max_population", 100}, {"taille_max_de_groupe", 25}, {"graine", 1}, {"accident", -200}, {"nombre_max_enfant", 600}, {"age_max", 5}};
        // The test's keys go after the defaults, so a key in both lists is written twice; tests
        // that set age_max, for instance, rely on the later one winning.
        tout.insert(tout.end(), cles.begin(), cles.end());
        ecrit_fichier("run.tso", texte_parametres(tout));
        ecrit_fichier("tessara.mem", "");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(initialise("run"), 1);
    }
    void TearDown() override
    {
        // Some tests end the run themselves, or never start one in this process; ending is only
        // for a run still open.
        if (population_courante())
            termine();
    }
};

} // namespace

TEST_F(Pilote, ContinuousRunComputesYearsOneToTheLimitThenAnswersTwo)
{
    lance({{"nb_periodes_de_vie", 10}});
    EXPECT_EQ(simulation_courante()->annee(), 0);
    for (int annee = 1; annee <= 10; ++annee) {
        EXPECT_FALSE(simulation_courante()->fin_atteinte());
        EXPECT_EQ(etape(1), 1);
        EXPECT_EQ(simulation_courante()->annee(), annee);
    }
    EXPECT_TRUE(simulation_courante()->fin_atteinte());
    // The limit is tested before a year is computed, so modes 1 and 2 answer 2 and the year stays
    // at 10.
    EXPECT_EQ(etape(1), 2);
    EXPECT_EQ(etape(2), 2);
    EXPECT_EQ(simulation_courante()->annee(), 10);
    // A single step does not test the limit.
    EXPECT_EQ(etape(0), 0);
    EXPECT_EQ(simulation_courante()->annee(), 11);
    termine();
    // Eleven summaries of computed years plus the last one at the end.
    EXPECT_EQ(lignes(lit_fichier("run.tsd")).size(), 12u);
}

TEST_F(Pilote, ModeThreeTakesAForcedPictureAndComputesNoYear)
{
    // With photo_periode at 0 the picture can only come from the force of mode 3.
    lance({{"photo_periode", 0}});
    EXPECT_EQ(etape(3), 0);
    EXPECT_EQ(simulation_courante()->annee(), 0);
    std::string bmp = lit_fichier("genome.bmp");
    ASSERT_GE(bmp.size(), 1078u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bmp[18]), 100); // 100 bits wide
}

TEST_F(Pilote, ConvergenceEndsTheRunAfterMoreConsecutiveYearsThanAsked)
{
    // Locus index 1 is a two-bit gene; value 2 ("10") is its middle state.
    // With every genome holding it and no mutation, every year converges.
    lance({{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 4}, {"surface_gene", 2}, {"taux_mutation", 0}, {"convergence", 5}, {"nb_periodes_de_vie", 100}, {"nb_interactions", 0}, {"age_max", 50}, {"nombre_max_enfant", 100}, {"male_esp_enfant", 100}});
    Population& pop = *population_courante();
    // premier() tells whether there is an element at all; the guard is needed because the do loop
    // uses the current one before testing for a next.
    if (pop.premier())
        do {
            Groupe& g = *pop.groupe();
            if (g.premier())
                do {
                    // Position 1 gets 1 and position 2 gets 0, which makes the "10" of the gene.
                    // The call to expression comes last, so that it works from the changed bits.
                    g.membre()->genome.remplit_champ(1, 1, 1, pop.contexte().genes);
                    g.membre()->genome.remplit_champ(2, 2, 0, pop.contexte().genes);
                    g.membre()->genome.expression(pop.contexte().genes);
                } while (g.suivant());
            g.recompte_genes(); // genomes changed in place
        } while (pop.suivant());
    // Five converged years are allowed; the sixth takes the counter to 6, above the 5 asked for,
    // and the step answers 2.
    for (int annee = 1; annee <= 5; ++annee) {
        EXPECT_EQ(etape(1), 1) << annee;
        EXPECT_EQ(compteur_convergence(), annee);
    }
    EXPECT_EQ(etape(1), 2);
    EXPECT_EQ(compteur_convergence(), 6);
}

TEST_F(Pilote, ConvergenceZeroNeverEndsTheRunAndAnOptimiserNeverMeetsTheTest)
{
    // After three years the counter is still 0, so these years never counted as converged, and the
    // limit of 3 is not yet reported.
    lance({{"convergence", 0}, {"nb_periodes_de_vie", 3}});
    for (int annee = 1; annee <= 3; ++annee)
        EXPECT_EQ(etape(1), 1);
    EXPECT_EQ(compteur_convergence(), 0);
}

TEST_F(Pilote, ExtinctPopulationStopsTheRunForGood)
{
    // Everyone dies of age in the first year: nobody reproduces at age 0 with
    // an age limit of 1.
    lance({{"age_max", 1}, {"age_reproduction", 5}, {"nb_periodes_de_vie", 10}});
    EXPECT_EQ(etape(1), 1); // the year in which they die
    // The empty population is noticed only at the start of the next step, hence 1 first and -1
    // afterwards.
    EXPECT_EQ(etape(1), -1);
}

TEST_F(Pilote, FatalFlagMakesTheStepReturnAtOnce)
{
    lance({});
    // Raised by hand, as no error ends the process here. The flag is global, so it is lowered
    // again below, before TearDown ends the run and other tests start.
    drapeau_erreur = 1;
    EXPECT_EQ(etape(1), -1);
    EXPECT_EQ(simulation_courante()->annee(), 0);
    drapeau_erreur = 0;
}

TEST_F(Pilote, GroupSizeLimitIsCheckedBeforeAnyRunFileIsTouched)
{
    ecrit_fichier("run.tso", texte_parametres({{"taille_max_de_groupe", 0}}));
    // Marker text: opening the run's curve file before the group size check would destroy it. The
    // child that fails shares this directory, so the parent can see any change.
    ecrit_fichier("run.tsd", "kept\n");
    EXPECT_FATAL(initialise("run"), MESSAGE_TAILLE_GROUPE);
    EXPECT_EQ(lit_fichier("run.tsd"), "kept\n");
}
