// SPDX-License-Identifier: GPL-3.0-or-later
// What watching a run changes, with the real `tessara`. A genome picture
// counts the population and sorts the first group (and, in the maze, walks
// the best genome again), so the years after a picture go otherwise: with
// one seed, `photo_periode` 0 and 10 give different curve files. The display
// level is only watching: every headless level gives the same files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "e2e/processus.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;

namespace {

class Observation : public TestDansDossier {
protected:
    // The example with `cles` replaced, run headless as NAME.tso; the curve
    // file it writes.
    std::string courbes(const std::string& exemple, const std::string& nom,
                        const std::map<std::string, std::string>& cles)
    {
        std::string texte = lit_fichier(fs::path(TESSARA_EXAMPLES) / exemple);
        for (const auto& [cle, valeur] : cles) {
            std::regex ligne("(^|\n)" + cle + " [^\n]*");
            EXPECT_TRUE(std::regex_search(texte, ligne)) << exemple << " has no " << cle;
            texte = std::regex_replace(texte, ligne, "$1" + cle + " " + valeur);
        }
        ecrit_fichier(nom + ".tso", texte);
        Resultat r = execute({TESSARA_BIN, nom + ".tso"});
        EXPECT_EQ(r.statut, 0) << r.erreurs << lit_fichier("tessara.err");
        return lit_fichier(nom + ".tsd");
    }
};

} // namespace

TEST_F(Observation, AGenomePictureChangesTheYearsAfterIt)
{
    // The first picture is taken at year 0, before year 1 is computed. In a
    // social run the sorted first group meets, mates and dies in another
    // order. In the maze the picture walks the best genome again, spending
    // the crowding state before year 0's own walk for its curve line: that
    // line changes already. The bit count and the three humps sort their
    // groups before anything reads the order.
    const struct {
        const char* exemple;
        bool change;
        bool annee_0_change;
    } cas[] = {
        {"scenario3_echange.tso", true, false},
        {"scenario4_coalitions.tso", true, false},
        {"scenario5_barbe_verte.tso", true, false},
        {"scenario6_favorable.tso", true, false},
        {"scenario7_parrainage.tso", true, false},
        {"optimiseur_labyrinthe.tso", true, true},
        {"optimiseur_bits.tso", false, false},
        {"optimiseur_bosses.tso", false, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.exemple);
        const std::string sans = courbes(c.exemple, "sans", {{"photo_periode", "0"}, {"nb_periodes_de_vie", "12"}});
        const std::string avec = courbes(c.exemple, "avec", {{"photo_periode", "10"}, {"nb_periodes_de_vie", "12"}});
        const auto l_sans = lignes(sans), l_avec = lignes(avec);
        ASSERT_EQ(l_sans.size(), 13u);
        ASSERT_EQ(l_avec.size(), 13u);
        EXPECT_EQ(l_sans[0] != l_avec[0], c.annee_0_change);
        EXPECT_EQ(sans != avec, c.change);
        if (std::string(c.exemple) == "scenario3_echange.tso") {
            // The figures the documentation quotes.
            EXPECT_EQ(l_sans[1], "1\t53\t49\t51");
            EXPECT_EQ(l_avec[1], "1\t53\t51\t49");
        }
    }
}

TEST_F(Observation, ThePicturesTakenChangeTheRunNotThePeriodsValue)
{
    auto run = [&](const std::string& nom, const char* periode) {
        return courbes("scenario3_echange.tso", nom, {{"photo_periode", periode}, {"nb_periodes_de_vie", "12"}});
    };
    const std::string sans = run("sans", "0");
    // Periods 13 and 20 over 12 years take the same one picture, at year 0.
    const std::string p13 = run("p13", "13");
    EXPECT_NE(p13, sans);
    EXPECT_EQ(run("p20", "20"), p13);
    // Numbered pictures (a negative period) are taken on the same years.
    EXPECT_EQ(run("n10", "-10"), run("p10", "10"));
}

TEST_F(Observation, TheDisplayLevelDoesNotChangeARun)
{
    for (const char* exemple : {"scenario3_echange.tso", "scenario7_parrainage.tso", "optimiseur_labyrinthe.tso",
                                "optimiseur_bits.tso", "scenario4_coalitions.tso"}) {
        SCOPED_TRACE(exemple);
        const std::string niveau_0 = courbes(exemple, "n0", {{"niveau_affichage", "0"}, {"nb_periodes_de_vie", "12"}});
        ASSERT_FALSE(niveau_0.empty());
        for (const char* niveau : {"1", "2", "3", "4"}) {
            SCOPED_TRACE(niveau);
            const std::map<std::string, std::string> cles = {{"niveau_affichage", niveau}, {"nb_periodes_de_vie", "12"}};
            EXPECT_EQ(courbes(exemple, std::string("n") + niveau, cles), niveau_0);
        }
    }
}
