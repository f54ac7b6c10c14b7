/*
 * Checks how a fatal error ends the program: erreur adds the message and its detail to
 * tessara.err, raises drapeau_erreur, shows the box, runs the rescue hooks and exits with 1. Each
 * call is made in a child process, so the parent's flag and hooks stay as they were. What the
 * child did is read back from the files it leaves in the test's directory.
 */
#include "run/erreur.h"

#include <gtest/gtest.h>

#include "support/dossier_temporaire.h"
#include "support/fatal.h"

using Erreur = TestDansDossier;

TEST_F(Erreur, AppendsMessageAndDetailAndExitsWithOne)
{
    EXPECT_FATAL_DETAIL(erreur("erreur ouverture", "runs/x.tso"), "erreur ouverture", "runs/x.tso");
}

TEST_F(Erreur, MessageEndingWithLineEndLeavesAnEmptyLineBeforeTheDetail)
{
    EXPECT_EXIT(erreur(" 517965405\n"), ::testing::ExitedWithCode(1), "");
    // The message's own line end, the one added after it, then the one after the empty detail.
    EXPECT_EQ(lit_fichier("tessara.err"), " 517965405\n\n\n");
}

TEST_F(Erreur, NeverTruncatesTheLogOlderErrorFirst)
{
    EXPECT_EXIT(erreur("premiere", "a"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(erreur("seconde", "b"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(lit_fichier("tessara.err"), "premiere\na\nseconde\nb\n");
}

TEST_F(Erreur, SetsTheFlagThenShowsTheBoxThenRunsRescueHooks)
{
    // The child writes what it saw to files, since it never returns.
    auto scenario = [] {
        enregistre_presentateur([](const std::string& m, const std::string& d, void*) {
            ecrit_fichier("boite", m + "|" + d + "|" + std::to_string(drapeau_erreur));
        });
        enregistre_sauvetage([] { ecrit_fichier("sauvetage", lit_fichier("tessara.err")); });
        int retire = enregistre_sauvetage([] { ecrit_fichier("jamais", "x"); });
        retire_sauvetage(retire);
        erreur("Depassement stockage");
    };
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(lit_fichier("boite"), "Depassement stockage||1");
    EXPECT_EQ(lit_fichier("sauvetage"), "Depassement stockage\n\n");
    EXPECT_FALSE(existe("jamais"));
}

TEST_F(Erreur, AnErrorInsideARescueHookIsLoggedAndStillEndsTheProcess)
{
    auto scenario = [] {
        // The hook's error gets one entry after the first: the hook is not run again for it.
        enregistre_sauvetage([] { erreur("reouverture fichier sauvegarde "); });
        erreur("erreur stockage");
    };
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(lit_fichier("tessara.err"), "erreur stockage\n\nreouverture fichier sauvegarde \n\n");
}

TEST_F(Erreur, UnwritableLogStillExitsWithOne)
{
    std::filesystem::create_directory("tessara.err");
    EXPECT_EXIT(erreur("x"), ::testing::ExitedWithCode(1), "");
}
