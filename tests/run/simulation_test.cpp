// SPDX-License-Identifier: GPL-3.0-or-later
// A run hands each year's summary to the curve data file and to the window:
// a statistic shown in both shows the same value, and the run log's means
// are those of the recorded lines.

#include "run/simulation.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/parametres.h"
#include "output/lien_fenetre.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"
#include "support/modele_test.h"
#include "support/parametres_test.h"

using namespace tessara::noyau;

namespace {

class Simulation_ : public TestDansDossier {};

std::vector<std::vector<int>> valeurs_du_fichier(const std::string& nom)
{
    std::vector<std::vector<int>> resultat;
    for (const std::string& l : lignes(lit_fichier(nom))) {
        resultat.emplace_back();
        for (const std::string& c : champs(l))
            resultat.back().push_back(std::stoi(c));
    }
    return resultat;
}

} // namespace

TEST_F(Simulation_, WindowFileAndRunLogShowTheSameYearlySummaries)
{
    const Cles commun = {{"taille_max_population", 60}, {"graine", 3}, {"accident", -200}, {"nombre_max_enfant", 600}, {"age_max", 5}, {"nb_periodes_de_vie", 12}};
    struct Cas {
        const char* nom;
        Cles cles;
        std::vector<std::pair<int, std::size_t>> courbe_colonne; // one statistic: its curve, its file column
        std::size_t lignes;                                      // recorded lines
        std::size_t points;                                      // points on each of those curves
    } cas[] = {
        // One group: the population's best score is the first group's. The
        // end of the run records one more line, not shown.
        {"optimiser",
         {{"taille_max_de_groupe", 1000}, {"aff_score_max", 1}, {"aff_score_moyen", 1}, {"aff_distance", 1}},
         {{1, 1}, {3, 2}, {4, 3}},
         13,
         12},
        {"scenario",
         {{"taille_max_de_groupe", 25}, {"simulation", 2}, {"scenario", 2}, {"locus1", 1}, {"locus2", 2}, {"locus3", 4}, {"aff_distance", 1}, {"aff_locus_2", 1}, {"aff_locus_3", 1}, {"aff_ecart_3", 1}},
         {{1, 1}, {2, 2}, {0, 3}},
         13,
         12},
        // Everyone dies in the first year: its line, then none for the empty
        // population, not even at the end; no first group, no point either.
        {"extinct",
         {{"taille_max_de_groupe", 25}, {"aff_score_moyen", 1}, {"age_max", 1}, {"age_reproduction", 5}},
         {{3, 2}},
         1,
         1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Cles cles = commun;
        cles.insert(cles.end(), c.cles.begin(), c.cles.end());
        ecrit_fichier("tessara.mem", "");
        FenetreEspion fenetre;
        std::vector<std::vector<int>> recues;
        {
            Simulation run(Parametres::depuis_texte(texte_parametres(cles)), "run", "", {}, false);
            run.lien_fenetre().attache_fenetre(&fenetre);
            run.garde_resume();
            while (run.etape(1) == 1) {
            }
            run.termine();
            recues = run.lignes_resume();
        }
        const std::vector<std::vector<int>> fichier = valeurs_du_fichier("run.tsd");
        EXPECT_EQ(recues, fichier);
        ASSERT_EQ(fichier.size(), c.lignes);

        for (const auto& [courbe, colonne] : c.courbe_colonne) {
            std::vector<int> montrees, enregistrees;
            for (const auto& [n, x, y] : fenetre.points)
                if (n == courbe)
                    montrees.push_back(y);
            for (std::size_t l = 0; l < c.points; ++l)
                enregistrees.push_back(fichier[l].at(colonne));
            EXPECT_EQ(montrees, enregistrees) << "curve " << courbe;
        }

        // The means m1, m2...: each column's sum over the lines, truncated.
        const std::vector<std::string> noms = champs(lignes(lit_fichier("tessara.sgn")).at(0));
        const std::vector<std::string> valeurs = champs(lignes(lit_fichier("tessara.mem")).at(0));
        ASSERT_EQ(noms.size(), valeurs.size());
        std::size_t moyennes = 0;
        for (std::size_t k = 0; k < noms.size(); ++k) {
            if (noms[k].size() < 2 || noms[k][0] != 'm' || noms[k].find_first_not_of("0123456789", 1) != std::string::npos)
                continue;
            const std::size_t colonne = std::stoul(noms[k].substr(1));
            long long somme = 0;
            for (const auto& l : fichier)
                somme += l.at(colonne);
            EXPECT_EQ(std::stoll(valeurs[k]), somme / static_cast<long long>(fichier.size())) << noms[k];
            ++moyennes;
        }
        EXPECT_EQ(moyennes + 1, fichier.front().size());
        std::remove("tessara.mem");
    }
}
