// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/colonnes_annee.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/resume_annee.h"
#include "support/genetique_test.h"

using namespace tessara::noyau;

namespace {

// Every statistic with a value of its own: 10 + locus for the means, 20 +
// locus for the deviations.
ResumeAnnee resume_repere(bool avec_groupe)
{
    ResumeAnnee r;
    r.enregistre = true;
    r.avec_groupe = avec_groupe;
    r.score_max = 1;
    r.score_moyen = 2;
    r.distance = 3;
    r.score_max_population = 4;
    r.bosses = 5;
    r.demi_tours = 6;
    for (int k = 0; k < StatGenes::NB_LOCI; ++k) {
        r.moyennes[static_cast<std::size_t>(k)] = 10 + k;
        r.ecarts[static_cast<std::size_t>(k)] = 20 + k;
    }
    return r;
}

using Points = std::vector<std::pair<int, int>>;

} // namespace

TEST(ColonnesAnnee, FileColumnsAndCurvesOfEachModeWithTheirNamesAndValues)
{
    const Cles social = {{"simulation", 2}, {"scenario", 2}, {"locus1", 1}, {"locus2", 2}, {"locus3", 12}};
    auto plus = [](Cles c, const Cles& autres) {
        c.insert(c.end(), autres.begin(), autres.end());
        return c;
    };
    struct Cas {
        Cles cles;
        std::vector<std::string> colonnes;
        std::vector<int> ligne;
        std::vector<std::string> courbes; // by curve number
        Points points;                    // with a first group
        Points sans_groupe;               // without one
    } cas[] = {
        // The optimiser records its first group's figures whatever the keys,
        // and shows the whole population's best score on curve 1.
        {{{"simulation", 1}, {"evaluation", 2}},
         {"score_max", "score_moyen", "bosses", "demi_tours"},
         {1, 2, 5, 6},
         {},
         {},
         {}},
        {{{"simulation", 1}, {"evaluation", 0}, {"aff_score_max", 1}, {"aff_score_moyen", 1}, {"aff_distance", 1}},
         {"score_max", "score_moyen", "distance", "bosses", "demi_tours"},
         {1, 2, 3, 5, 6},
         {"", "score_max_population", "", "score_moyen", "distance"},
         {{1, 4}, {3, 2}, {4, 3}},
         {{1, 4}}},
        {{{"simulation", 1}, {"evaluation", 2}, {"aff_distance", 1}},
         {"score_max", "score_moyen", "distance", "bosses", "demi_tours"},
         {1, 2, 3, 5, 6},
         {"", "", "", "", "distance"},
         {{4, 3}},
         {}},
        // The scenarios record the means then the distance; they show the
        // distance (curve 0 even without a first group), the means, then
        // the deviations, numbered in turn.
        {plus(social, {{"aff_distance", 1}, {"aff_locus_2", 1}, {"aff_locus_3", 1}, {"aff_ecart_3", 1}}),
         {"temoin", "emetteur1", "distance"},
         {11, 12, 3},
         {"distance", "temoin", "emetteur1", "ecart_emetteur1"},
         {{0, 3}, {1, 11}, {2, 12}, {3, 22}},
         {{1, 11}, {2, 12}, {3, 22}}},
        {plus(social, {{"aff_locus_1", 1}, {"aff_ecart_2", 1}, {"aff_ecart_3", 1}}),
         {"sexe"},
         {10},
         {"sexe", "ecart_temoin", "ecart_emetteur1"},
         {{0, 10}, {1, 21}, {2, 22}},
         {{0, 10}, {1, 21}, {2, 22}}},
        {social, {}, {}, {}, {}, {}},
        // Names stay unique in a run: two loci with genes of the same name
        // are told apart by their locus, a name's spaces are underscores.
        {{{"simulation", 2}, {"scenario", 2}, {"locus1", 4}, {"locus2", 2}, {"locus3", 7}, {"aff_locus_1", 1}, {"aff_locus_2", 1}, {"aff_ecart_3", 1}},
         {"un_gene_locus1", "temoin"},
         {10, 11},
         {"un_gene_locus1", "temoin", "ecart_un_gene_locus3"},
         {{0, 10}, {1, 11}, {2, 22}},
         {{0, 10}, {1, 11}, {2, 22}}},
    };
    for (const Cas& c : cas) {
        GenesDeTest g(c.cles);
        SCOPED_TRACE(testing::Message() << "simulation " << g->simulation << ", " << c.cles.size() << " keys");
        const ColonnesAnnee colonnes(*g, ctx().genes);
        EXPECT_EQ(colonnes.noms_colonnes(), c.colonnes);
        // The description names the same columns, the year count first.
        const auto description = colonnes.description();
        ASSERT_EQ(description.size(), c.colonnes.size() + 1);
        EXPECT_EQ(description[0].nom, "year");
        for (std::size_t i = 0; i < c.colonnes.size(); ++i)
            EXPECT_EQ(description[i + 1].nom, c.colonnes[i]);
        EXPECT_EQ(colonnes.ligne(resume_repere(true)), c.ligne);
        EXPECT_EQ(colonnes.noms_courbes(), c.courbes);
        EXPECT_EQ(colonnes.points(resume_repere(true)), c.points);
        EXPECT_EQ(colonnes.points(resume_repere(false)), c.sans_groupe);
    }
}

TEST(ColonnesAnnee, EveryNameServesAsAColumnNameAndTheFormerNamesAreTheExperimentTools)
{
    // Every statistic of each mode, every gene type at a locus.
    std::vector<Cles> cas = {{{"simulation", 1}, {"evaluation", 0}, {"aff_score_max", 1}, {"aff_score_moyen", 1}, {"aff_distance", 1}}};
    for (int premier = 1; premier <= 18; premier += 7) {
        Cles c = {{"simulation", 2}, {"scenario", 2}, {"aff_distance", 1}, {"surface_gene", 2}};
        for (int k = 1; k <= 7; ++k) {
            c.push_back({"locus" + std::to_string(k), (premier + k - 1) % 19});
            c.push_back({"aff_locus_" + std::to_string(k), 1});
            c.push_back({"aff_ecart_" + std::to_string(k), 1});
        }
        cas.push_back(c);
    }
    const std::regex identifiant("[a-z][a-z0-9_]*");
    for (const Cles& cles : cas) {
        GenesDeTest g(cles);
        const ColonnesAnnee colonnes(*g, ctx().genes);
        std::set<std::string> noms;
        for (const auto& d : colonnes.description()) {
            EXPECT_TRUE(std::regex_match(d.nom, identifiant)) << d.nom;
            EXPECT_TRUE(noms.insert(d.nom).second) << d.nom << " twice";
            EXPECT_FALSE(d.sens.empty()) << d.nom;
        }
        std::set<std::string> courbes;
        for (const auto& n : colonnes.noms_courbes())
            if (!n.empty()) {
                EXPECT_TRUE(std::regex_match(n, identifiant)) << n;
                EXPECT_TRUE(courbes.insert(n).second) << n << " twice";
            }
    }
    // The tool named a mean by its locus and kept the other names.
    GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"locus1", 1}, {"locus2", 12}, {"aff_locus_2", 1}, {"aff_distance", 1}});
    std::vector<std::string> anciens;
    for (const auto& d : ColonnesAnnee(*g, ctx().genes).description())
        anciens.push_back(d.nom + "=" + d.ancien);
    EXPECT_EQ(anciens, (std::vector<std::string>{"year=year", "emetteur1=locus2", "distance=distance"}));
}

// A user's scenario's own columns follow the built-in ones in the file, with
// their meaning, and take the window's next curves while it has room (its
// legend names them); their values are the record's.
TEST(ColonnesAnnee, AScenariosOwnColumnsFollowTheBuiltInOnesAndTakeTheNextCurves)
{
    const Cles social = {{"simulation", 2}, {"scenario", 2}, {"locus1", 1}, {"locus2", 2}, {"locus3", 12}, {"aff_distance", 1}, {"aff_locus_2", 1}, {"aff_ecart_3", 1}};
    GenesDeTest g(social);
    std::vector<DescriptionColonne> propres;
    for (int k = 0; k < 6; ++k)
        propres.push_back({"mesure" + std::to_string(k), "", "measure " + std::to_string(k)});
    const ColonnesAnnee colonnes(*g, ctx().genes, &propres);
    EXPECT_EQ(colonnes.noms_colonnes(), (std::vector<std::string>{"temoin", "distance", "mesure0", "mesure1",
                                                                  "mesure2", "mesure3", "mesure4", "mesure5"}));
    const auto description = colonnes.description();
    ASSERT_EQ(description.size(), 9u);
    EXPECT_EQ(description[3].nom, "mesure0");
    EXPECT_EQ(description[3].sens, "measure 0");
    EXPECT_EQ(description[3].ancien, "");
    ResumeAnnee r = resume_repere(true);
    r.propres = {100, 101, 102, 103, 104, 105};
    EXPECT_EQ(colonnes.ligne(r), (std::vector<int>{11, 3, 100, 101, 102, 103, 104, 105}));
    // Curves 0 to 2 are the built-in ones; the window has 8.
    EXPECT_EQ(colonnes.noms_courbes(), (std::vector<std::string>{"distance", "temoin", "ecart_emetteur1", "mesure0",
                                                                 "mesure1", "mesure2", "mesure3", "mesure4"}));
    EXPECT_EQ(colonnes.points(r),
              (Points{{0, 3}, {1, 11}, {2, 22}, {3, 100}, {4, 101}, {5, 102}, {6, 103}, {7, 104}}));
}
