// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/journal.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "output/fichier_courbes.h"
#include "base/erreur.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"
#include "support/parametres_test.h"

using namespace tessara::noyau;

namespace {

// The fixture, and with it the journal, is built anew for each test, so a parameter part left
// waiting by one test cannot reach the next.
class Journal_ : public TestDansDossier {
protected:
    // The run log of the current directory.
    ::Journal journal;
};

// Column order of the parameter part, 42 names. Two of them are not parameters: "time" comes from
// the clock and "annee" from the year passed to consigne_parametres. The last fifteen hold
// parametre1 to parametre15.
const std::vector<std::string> noms_parametres = {
    "time", "accident", "age_max", "age_reproduction", "deperissement", "evaluation", "interpgen",
    "male_esp_enfant", "nb_interactions", "annee", "nb_pts_cross", "niveau_bruit", "nombre_max_enfant",
    "nombre_mutants_depart", "partage_genetique", "sauve_periode", "photo_periode", "scenario", "simulation",
    "surface_gene", "taille_max_de_groupe", "taille_max_population", "taux_accident", "taux_migration",
    "taux_mutation", "vitalite_max", "vitalite_min", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9",
    "p10", "p11", "p12", "p13", "p14", "p15"};

// Distinct values, so that a column out of place shows.
const Cles cles_distinctes = {
    {"accident", -3}, {"age_max", 41}, {"age_reproduction", 4}, {"deperissement", 5}, {"evaluation", 1}, {"interpgen", 1}, {"male_esp_enfant", 7}, {"nb_interactions", 8}, {"nb_pts_cross", 9}, {"niveau_bruit", 10}, {"nombre_max_enfant", 11}, {"nombre_mutants_depart", 12}, {"partage_genetique", 13}, {"sauve_periode", 14}, {"photo_periode", -15}, {"simulation", 2}, {"scenario", 7}, {"surface_gene", 16}, {"taille_max_de_groupe", 17}, {"taille_max_population", 18}, {"taux_accident", 19}, {"taux_migration", 20}, {"taux_mutation", 21}, {"vitalite_max", 22}, {"vitalite_min", 23}, {"parametre3", 33}, {"parametre15", -150}};

} // namespace

TEST_F(Journal_, ARunAddsOneLineOfParametersThenMeansUnderAMatchingHeader)
{
    // The file must exist, even empty, for anything to be logged.
    ecrit_fichier("tessara.mem", "");
    ecrit_fichier("tessara.sgn", "old header\n");
    ParametresDeTest p(cles_distinctes);
    // This year must come out between nb_interactions (8) and nb_pts_cross (9) in the expected
    // line.
    contexte_de_test().compteurs.annee = 6;
    // Clock readings before and after the run bracket the "time" column, whose exact value cannot
    // be known.
    long long avant = std::time(nullptr);
    {
        // The block bounds the life of s: its destruction hands the column means to the journal,
        // which then completes the line. The log can therefore be checked only after the closing
        // brace.
        Stockage s("run.tsd", &journal);
        s.stocke(INT_MAX); // the sums must not wrap
        s.stocke(-3);
        s.fin_annee();
        s.stocke(INT_MAX);
        s.stocke(0);
        s.fin_annee();
        // The parameter part may come after the curve lines; it only has to be there before s is
        // destroyed.
        journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
        // Nothing written until the line is whole.
        EXPECT_EQ(lit_fichier("tessara.mem"), "");
        EXPECT_EQ(lit_fichier("tessara.sgn"), "old header\n");
    }
    long long apres = std::time(nullptr);

    const auto entete = lignes(lit_fichier("tessara.sgn"));
    const auto donnees = lignes(lit_fichier("tessara.mem"));
    // One header line means the old header was replaced, not added to. Both checks are fatal
    // because the first lines are indexed below.
    ASSERT_EQ(entete.size(), 1u);
    ASSERT_EQ(donnees.size(), 1u);
    std::vector<std::string> noms = noms_parametres;
    // One mean for each stored column. The year count that leads every curve line gets none here,
    // so the names start at m1.
    noms.push_back("m1");
    noms.push_back("m2");
    EXPECT_EQ(champs(entete[0]), noms);

    const auto valeurs = champs(donnees[0]);
    ASSERT_EQ(valeurs.size(), noms.size());
    const long long temps = std::stoll(valeurs[0]);
    EXPECT_GE(temps, avant);
    EXPECT_LE(temps, apres);
    // The time is left out here, having been checked as a range. Parameters not given in
    // cles_distinctes are expected as 0.
    const std::vector<std::string> suite(valeurs.begin() + 1, valeurs.end());
    // Column means truncate toward zero: -3 / 2 is -1.
    EXPECT_EQ(suite, (std::vector<std::string>{"-3", "41", "4", "5", "1", "1", "7", "8", "6", "9", "10", "11",
                                               "12", "13", "14", "-15", "7", "2", "16", "17", "18", "19", "20",
                                               "21", "22", "23", "0", "0", "33", "0", "0", "0", "0", "0", "0",
                                               "0", "0", "0", "0", "0", "-150", std::to_string(INT_MAX), "-1"}));
    // The curve file itself holds the raw values, led by a year count that starts at 0.
    EXPECT_EQ(lit_fichier("run.tsd"), "0\t2147483647\t-3\n1\t2147483647\t0\n");
}

TEST_F(Journal_, ThreeRunsLeaveThreeLinesAndOneHeader)
{
    ecrit_fichier("tessara.mem", "");
    ParametresDeTest p;
    // The same journal serves all three runs: completing a line must leave it ready for a new
    // parameter part.
    for (int run = 0; run < 3; ++run) {
        journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
        // Means given directly, without a Stockage. The leading 0 stands in the year column and is
        // not logged, so m1 is 0, 10, then 20 and m2 is 5.
        journal.consigne_moyennes({0, 10 * run, 5});
    }
    const auto donnees = lignes(lit_fichier("tessara.mem"));
    const auto entete = lignes(lit_fichier("tessara.sgn"));
    ASSERT_EQ(donnees.size(), 3u);
    ASSERT_EQ(entete.size(), 1u);
    for (int run = 0; run < 3; ++run) {
        const auto v = champs(donnees[run]);
        // tessara.mem grows by a line per run while tessara.sgn is rewritten, so its single header
        // has to fit each of these lines.
        ASSERT_EQ(v.size(), champs(entete[0]).size());
        EXPECT_EQ(v[v.size() - 2], std::to_string(10 * run));
        EXPECT_EQ(v.back(), "5");
    }
    EXPECT_EQ(lit_fichier("tessara.sgn").back(), '\n');
}

TEST_F(Journal_, MeansPartOfNarrowAndEmptyCurveLines)
{
    ecrit_fichier("tessara.mem", "");
    ParametresDeTest p;
    // Lines of the year count alone: the single column m0, 0.
    journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
    // A lone column is kept and named m0, unlike the year column of a wider line, which is
    // dropped.
    journal.consigne_moyennes({0});
    // No recorded line: no mean at all, both lines still ended.
    journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
    journal.consigne_moyennes({});

    const auto donnees = lignes(lit_fichier("tessara.mem"));
    ASSERT_EQ(donnees.size(), 2u);
    // One field more than the parameters, here the mean m0; the second line reaches the same count
    // through its empty last field.
    EXPECT_EQ(champs(donnees[0]).size(), noms_parametres.size() + 1);
    EXPECT_EQ(champs(donnees[0]).back(), "0");
    // The parameter part ends with a tab: an empty last field.
    EXPECT_EQ(champs(donnees[1]).size(), noms_parametres.size() + 1);
    EXPECT_EQ(champs(donnees[1]).back(), "");
    // The header now describes the latest run, which had no means: its last five characters are
    // "p15", a tab and the line end.
    EXPECT_EQ(lit_fichier("tessara.sgn").substr(lit_fichier("tessara.sgn").size() - 5), "p15\t\n");

    // With the first run's header back, m0 ends the line.
    journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
    journal.consigne_moyennes({0});
    EXPECT_EQ(champs(lignes(lit_fichier("tessara.sgn"))[0]).back(), "m0");
}

TEST_F(Journal_, WithoutAParameterPartNothingIsLogged)
{
    // Means with no parameter part waiting are dropped, and neither file is created for them.
    journal.consigne_moyennes({0, 1, 2});
    EXPECT_FALSE(existe("tessara.mem"));
    EXPECT_FALSE(existe("tessara.sgn"));
    {
        // The same through a Stockage: its destruction passes on means that nothing awaits, yet
        // its own curve file is written in full.
        Stockage s("run.tsd", &journal);
        s.stocke(4);
        s.fin_annee();
    }
    EXPECT_FALSE(existe("tessara.mem"));
    EXPECT_EQ(lit_fichier("run.tsd"), "0\t4\n");
}

TEST_F(Journal_, WithoutTessaraMemTheLogIsSkippedSilentlyAndNoFileTouched)
{
    ParametresDeTest p;
    ecrit_fichier("tessara.sgn", "old header\n");
    // The program says it (its driver); an embedding program decides.
    testing::internal::CaptureStderr();
    // The false result is the caller's only sign that the log was skipped, as nothing is printed.
    EXPECT_FALSE(journal.consigne_parametres(*p, contexte_de_test().compteurs.annee));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    {
        // The refused parameter part must not stay waiting: the means sent when s is destroyed may
        // neither create tessara.mem nor touch the header.
        Stockage s("run.tsd", &journal);
        s.stocke(4);
        s.fin_annee();
    }
    EXPECT_FALSE(existe("tessara.mem"));
    EXPECT_EQ(lit_fichier("tessara.sgn"), "old header\n");
    EXPECT_EQ(lit_fichier("run.tsd"), "0\t4\n");

    // The same journal logs again once the file exists, so the earlier refusal is not remembered.
    ecrit_fichier("tessara.mem", "");
    EXPECT_TRUE(journal.consigne_parametres(*p, contexte_de_test().compteurs.annee));
}

TEST_F(Journal_, LogFilesThatCannotBeOpenedAreFatalAndLeaveBothFilesAsTheyWere)
{
    ParametresDeTest p;
    ecrit_fichier("tessara.sgn", "old header\n");
    // A run log that exists but cannot be opened.
    std::filesystem::create_directory("tessara.mem");
    // A directory is present but cannot be opened for writing, which sets this case apart from the
    // missing file that is skipped silently.
    EXPECT_FATAL(journal.consigne_parametres(*p, contexte_de_test().compteurs.annee), "\nfichier 'tessara.mem' impossible \x85 ouvrir");
    std::filesystem::remove("tessara.mem");

    // Now the run log can be opened and the header cannot: the parameter part tests both files,
    // before any mean is known.
    ecrit_fichier("tessara.mem", "earlier run\n");
    std::filesystem::remove("tessara.sgn");
    std::filesystem::create_directory("tessara.sgn");
    EXPECT_FATAL(journal.consigne_parametres(*p, contexte_de_test().compteurs.annee), "\nfichier 'tessara.sgn' impossible \x85 ouvrir");
    std::filesystem::remove("tessara.sgn");

    // Between the two parts (the child's directory stays behind): the curve
    // lines still reach their file.
    ecrit_fichier("tessara.sgn", "old header\n");
    // The parameter part succeeds, then the run log is swapped for a directory. The failure comes
    // as the block ends and s, while being destroyed, has the journal finish the line.
    EXPECT_FATAL_DETAIL(
        {
            Stockage s("run.tsd", &journal);
            s.stocke(5);
            s.fin_annee();
            journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
            std::filesystem::remove("tessara.mem");
            std::filesystem::create_directory("tessara.mem");
        },
        "fichier 'tessara.mem'", "impossible \x85 ouvrir");
    EXPECT_EQ(lit_fichier("tessara.sgn"), "old header\n");
    EXPECT_EQ(lit_fichier("run.tsd"), "0\t5\n");
    // The child process changed the same directory on disk, so its replacement has to be cleared
    // before the next case.
    std::filesystem::remove("tessara.mem");
    ecrit_fichier("tessara.mem", "earlier run\n");

    // Here the header is swapped between the two parts. The run must fail without adding its line
    // to tessara.mem, where it would stand with no header to match.
    EXPECT_FATAL_DETAIL(
        {
            journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
            std::filesystem::remove("tessara.sgn");
            std::filesystem::create_directory("tessara.sgn");
            journal.consigne_moyennes({0, 1});
        },
        "fichier 'tessara.sgn'", "impossible \x85 ouvrir");
    EXPECT_EQ(lit_fichier("tessara.mem"), "earlier run\n");
}

// The parameter part waits in memory until the means arrive. An error in between ends the process,
// so no half line is left in tessara.mem and the header still fits the earlier run.
TEST_F(Journal_, ARunEndedByAFatalErrorAddsNothing)
{
    ecrit_fichier("tessara.mem", "earlier run\n");
    ecrit_fichier("tessara.sgn", "old header\n");
    ParametresDeTest p;
    EXPECT_FATAL(
        {
            journal.consigne_parametres(*p, contexte_de_test().compteurs.annee);
            erreur("arret");
        },
        "arret");
    EXPECT_EQ(lit_fichier("tessara.mem"), "earlier run\n");
    EXPECT_EQ(lit_fichier("tessara.sgn"), "old header\n");
}
