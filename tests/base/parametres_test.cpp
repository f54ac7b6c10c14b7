// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/parametres.h"

#include <gtest/gtest.h>

#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/parametres_test.h"
#include "support/fichiers.h"
#include "base/cles_parametres.h"

#include <climits>
#include <filesystem>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace tessara::noyau;

namespace {
int lit(const std::string& texte, const std::string& cle, int defaut = -999)
{
    int v = defaut;
    Parametres::lit_cle(texte, cle, v, false);
    return v;
}
} // namespace

TEST(LitCle, WordAndLineRules)
{
    struct Cas {
        const char* texte;
        int attendu; // -999: absent
    } cas[] = {
        {"age_max 40\nx 1\nage_max 60\n", 40}, // the first line wins
        {"age_max = 40\nage_max 50\n", -999},  // "=" is not an integer; later lines are not searched
        {"age_max\n  40\n", 40},               // value on the next line
        {"x age_max 40\n", -999},              // not first on its line
        {"  \n\n\t age_max\t-5 trailing words\n", -5},
        {"note: age_max 10\nage_max 20", 20}, // last line without line end
        {"vitalite 3\nage_max", -999},        // the key as the last word
        {"age_max 12abc\n", 12},
        {"age_max 3.7\n", 3},
        {"age_max 0x10\n", 0},
        {"age_max +7\n", 7},
        {"age_max -\n9\n", -999},
        {"Age_max 4\n", -999},          // case-sensitive
        {"age_maxi 4\nage_max 5\n", 5}, // exact word
        {"age_max 2147483647\n", 2147483647},
        {"age_max -2147483648\n", -2147483647 - 1},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lit(c.texte, "age_max"), c.attendu) << c.texte;
}

using TropGrand = TestDansDossier;

// A value the program cannot hold is refused for every key, mandatory or not,
// naming the key and the value: never taken as absent (a clock seed, a
// missing free parameter) nor as a missing mandatory key.
TEST_F(TropGrand, AValuePast32BitsIsRefusedNamingTheKeyAndTheValue)
{
    struct Cas {
        const char* cle;
        const char* valeur;
        Cles cles;
    } cas[] = {
        {"graine", "2147483648", {}},
        {"parametre3", "4294967301", {{"simulation", 2}, {"scenario", 3}}},
        {"parametre8", "-2147483649", {}},
        {"aff_score_max", "99999999999999999999999", {}},
        {"locus2", "2147483648", {{"simulation", 2}, {"scenario", 3}, {"locus1", 1}}},
        {"age_max", "3000000000", {}},
        {"niveau_affichage", "-3000000000", {}},
    };
    for (const Cas& c : cas) {
        const CleParametre* cle = cle_parametre(c.cle);
        ASSERT_NE(cle, nullptr) << c.cle;
        ecrit_fichier("t.tso", std::string(c.cle) + " " + c.valeur + "\n" + texte_parametres(c.cles));
        EXPECT_FATAL_DETAIL(Parametres("t.tso"), std::string("Erreur fich config : ") + c.cle,
                            std::string("valeur ") + c.valeur + " refusee, acceptees : " + texte_plage(*cle));
        EXPECT_FATAL_DETAIL(lit(std::string(c.cle) + " " + c.valeur + "\n", c.cle),
                            std::string("Erreur fich config : ") + c.cle,
                            std::string("valeur ") + c.valeur + " refusee, acceptees : " + texte_plage(*cle));
    }
    // A key this mode does not read is not looked at.
    ecrit_fichier("t.tso", "locus1 2147483648\n" + texte_parametres());
    EXPECT_EQ(Parametres("t.tso").locus[0], 0);
}

TEST(LitCle, LongWordsMatchNothingAndDoNotHideTheNextLine)
{
    std::string mot(5000, 'a');
    EXPECT_EQ(lit(mot + " 1\nage_max 8\n", "age_max"), 8);
    EXPECT_EQ(lit("age_max" + mot + " 1\n", "age_max"), -999);
}

using LectureParametres = TestDansDossier;

TEST_F(LectureParametres, ReadsEveryKeyAndDefaultsTheOptionalOnes)
{
    ParametresDeTest p({{"simulation", 2}, {"scenario", 7}, {"locus1", 1}, {"locus2", 2}, {"locus4", 3}, {"parametre6", 66}, {"aff_locus_3", 1}, {"aff_ecart_7", 1}, {"aff_corr_2_5", 1}, {"aff_distance", 1}, {"graine", 1234}});
    EXPECT_EQ(p->scenario, 7);
    EXPECT_EQ(p->age_max, 10);
    EXPECT_EQ(p->nb_interactions, 1);
    EXPECT_EQ(std::vector<int>(p->locus, p->locus + 7), (std::vector<int>{1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p->parametre(6), 66);
    EXPECT_FALSE(p->parametre_present(5));
    EXPECT_EQ(p->parametre_stocke(5), 0);
    EXPECT_EQ(p->aff_locus[2], 1);
    EXPECT_EQ(p->aff_ecart[6], 1);
    EXPECT_EQ(p->aff_corr[1][4], 1);
    EXPECT_EQ(p->aff_corr[4][1], 0);
    EXPECT_EQ(p->aff_distance, 1);
    EXPECT_EQ(p->aff_score_max, 0);
    EXPECT_EQ(p->graine, 1234);
    EXPECT_TRUE(p->graine_donnee);
    EXPECT_EQ(p->longueur_genome, 210);
}

TEST_F(LectureParametres, OptimisationModeNeedsNoScenarioAndIgnoresLoci)
{
    ParametresDeTest p({{"locus1", 4}, {"scenario", 3}});
    EXPECT_EQ(p->scenario, 0);
    EXPECT_EQ(p->locus[0], 0);
    EXPECT_FALSE(p->graine_donnee);
}

TEST_F(LectureParametres, FatalErrors)
{
    EXPECT_FATAL_DETAIL(Parametres("absent.tso"), "erreur ouverture", "absent.tso");

    // The first missing mandatory key in reading order is the one reported.
    ecrit_fichier("a.tso", "simulation 1\nage_max 3\n");
    EXPECT_FATAL(Parametres("a.tso"), "Erreur fich config : niveau_affichage");
    ecrit_fichier("b.tso", texte_parametres({{"simulation", 2}}));
    EXPECT_FATAL(Parametres("b.tso"), "Erreur fich config : scenario");
    std::string sans_age = texte_parametres();
    sans_age.replace(sans_age.find("age_max 10"), 10, "age_max = 40");
    ecrit_fichier("c.tso", sans_age);
    EXPECT_FATAL(Parametres("c.tso"), "Erreur fich config : age_max");
    ecrit_fichier("d.tso", texte_parametres({{"graine", -1}}));
    EXPECT_FATAL(Parametres("d.tso"), "Erreur fich config : graine");
}

TEST_F(LectureParametres, MissingFreeParameterIsFatalOnlyWhenAskedFor)
{
    ParametresDeTest p({{"parametre1", 3}});
    EXPECT_EQ(p->parametre(1), 3);
    EXPECT_FATAL(p->parametre(6), "3957105884");
    EXPECT_FATAL(p->parametre(0), "3957105884");
    EXPECT_FATAL(p->parametre(16), "3957105884");
}

TEST_F(LectureParametres, EveryKeyTakesItsBoundsAndRefusesOneBeyond)
{
    // A social file giving every locus, so that each key of the table is read.
    const Cles base = {{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"locus3", 3}, {"locus4", 4}, {"locus5", 5}, {"locus6", 6}, {"locus7", 7}};
    for (const CleParametre& c : cles_parametres()) {
        for (int v : {c.min, c.max}) {
            Cles cles = base;
            cles.emplace_back(c.cle, v);
            ecrit_fichier("t.tso", texte_parametres(cles));
            Parametres p("t.tso");
            EXPECT_EQ(p.graine_donnee, c.cle == "graine") << c.cle;
        }
        for (long long v : {static_cast<long long>(c.min) - 1, static_cast<long long>(c.max) + 1}) {
            if (v < INT_MIN || v > INT_MAX)
                continue;
            Cles cles = base;
            cles.emplace_back(c.cle, static_cast<int>(v));
            ecrit_fichier("t.tso", texte_parametres(cles));
            const std::string& propre = v < c.min ? c.refus_bas : c.refus_haut;
            if (propre.empty()) {
                EXPECT_FATAL_DETAIL(Parametres("t.tso"), "Erreur fich config : " + c.cle,
                                    "valeur " + std::to_string(v) + " refusee, acceptees : " + texte_plage(c));
            } else {
                EXPECT_FATAL_DETAIL(Parametres("t.tso"), propre, "");
            }
        }
    }
}

TEST_F(LectureParametres, TheFirstRefusedKeyInReadingOrderIsReportedBeforeAnyFileIsTouched)
{
    // Messages the system always had keep their bytes in "tessara.err".
    struct Cas {
        Cles cles;
        std::string message, detail;
    } cas[] = {
        {{{"taille_max_population", 0}, {"age_max", -1}}, "Erreur fich config : taille_max_population", "valeur 0 refusee, acceptees : 1..2147483647"},
        {{{"simulation", 2}, {"scenario", 5}, {"locus1", -4}}, "Erreur fich config : locus1", "valeur -4 refusee, acceptees : 0..18"},
        {{{"simulation", 2}, {"scenario", 5}, {"locus1", 19}}, "996777I7", ""},
        {{{"nb_pts_cross", 16}}, "8745437564", ""},
        // No scenario between the built-in ones and the users' (from 100).
        {{{"simulation", 2}, {"scenario", 8}}, "Erreur fich config : scenario", "valeur 8 refusee, acceptees : 0..999 sauf 8..99"},
        {{{"simulation", 2}, {"scenario", 99}}, "Erreur fich config : scenario", "valeur 99 refusee, acceptees : 0..999 sauf 8..99"},
        {{{"niveau_bruit", 100}}, "amplitude de bruit", ""},
        {{{"taille_max_de_groupe", 0}}, "taille_max_de_groupe doit etre positive", ""},
        {{{"nombre_mutants_depart", -1}}, "Erreur fich config : nombre_mutants_depart", "valeur -1 refusee, acceptees : 0..2147483647"},
        // The codes the run always stopped with stay the message line, with
        // the empty detail line of every code (after the missing keys, as
        // before); stderr explains them.
        {{{"simulation", 3}}, "339494490", ""},
        {{{"simulation", 1}, {"evaluation", 5}}, "497863", ""},
    };
    for (const Cas& c : cas) {
        ecrit_fichier("t.tso", texte_parametres(c.cles));
        EXPECT_FATAL_DETAIL(Parametres("t.tso"), c.message, c.detail);
        EXPECT_FALSE(existe("t.tsd"));
    }
}

TEST_F(LectureParametres, ValuesOfStoredFilesThatHaveAMeaningAreRead)
{
    // Each of these ran before the ranges were narrowed and has a meaning.
    const Cles cas[] = {
        {{"vitalite_max", 100000}, {"vitalite_min", 0}, {"accident", -1}},
        {{"accident", -2000000}},
        {{"accident", 2147483647}},
        {{"simulation", 2}, {"scenario", 3}, {"evaluation", 7}},
        {{"simulation", 2}, {"scenario", 3}, {"evaluation", -2147483647 - 1}},
        {{"parametre2", 100000}, {"parametre7", -5}, {"parametre10", 2147483647}},
        {{"vitalite_max", -50}, {"vitalite_min", -2147483647 - 1}, {"deperissement", 2147483647}},
        {{"age_max", 2147483647}, {"age_reproduction", -2147483647 - 1}},
        {{"taux_mutation", 2147483647}, {"nb_interactions", 2147483647}},
        {{"taille_max_population", 2147483647}, {"nombre_mutants_depart", 2147483647}},
        {{"nombre_max_enfant", 2147483647}, {"male_esp_enfant", 2147483647}},
    };
    for (const Cles& cles : cas) {
        ecrit_fichier("t.tso", texte_parametres(cles));
        Parametres p("t.tso");
        for (const auto& [cle, valeur] : cles) {
            if (cle.rfind("parametre", 0) == 0) {
                EXPECT_EQ(p.parametre(std::stoi(cle.substr(9))), valeur) << cle;
            }
        }
    }
}

TEST_F(LectureParametres, AHugeCommentLineIsReadOnceWithTheKeysAroundIt)
{
    std::string texte = "# " + std::string(20'000'000, 'x') + "\n" + texte_parametres({{"age_max", 33}}) +
                        "age_max 44\n" + std::string(1'000'000, ' ') + "\n";
    ecrit_fichier("t.tso", texte);
    Parametres p("t.tso");
    EXPECT_EQ(p.age_max, 33);
}

// CTest runs test programs side by side from one directory: two of them
// making test contexts at once each read their own keys, never the other's.
TEST(ParametresDeTest_, TwoProcessesInOneDirectoryEachReadTheirOwnKeys)
{
    std::vector<pid_t> enfants;
    for (int valeur : {3, 4}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 400; ++i) {
                ParametresDeTest p({{"age_max", valeur}, {"taille_max_population", 100 + 10 * valeur + i % 7}});
                if (p->age_max != valeur || p->taille_max_population != 100 + 10 * valeur + i % 7)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        enfants.push_back(pid);
    }
    for (pid_t pid : enfants) {
        int statut = -1;
        ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "a process read the other's parameter file";
    }
    // Nothing is left behind in the directory they shared.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}
