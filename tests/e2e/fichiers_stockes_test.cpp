// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter files as people have stored them: values that have a meaning run
// to their end with the real binary (short runs of the examples), values
// that no run can work with stop before any file is touched, with the bytes
// "tessara.err" has always received.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/processus.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;

namespace {

// `exemple` with `cles` put first (the first line of a key decides).
void variante(const std::string& exemple, const std::string& cles)
{
    ecrit_fichier("run.tso", cles + lit_fichier(fs::path(TESSARA_EXAMPLES) / exemple));
    ecrit_fichier("tessara.mem", "");
    fs::remove("tessara.err");
}

// Every line of the curve file whole: ended, all of one width.
void courbes_entieres()
{
    const std::string texte = lit_fichier("run.tsd");
    ASSERT_FALSE(texte.empty());
    EXPECT_EQ(texte.back(), '\n');
    const auto toutes = lignes(texte);
    for (const auto& l : toutes)
        EXPECT_EQ(champs(l).size(), champs(toutes[0]).size()) << l;
}

using FichiersStockes = TestDansDossier;

TEST_F(FichiersStockes, ValuesWithAMeaningRunToTheirEnd)
{
    const std::string court = "nb_periodes_de_vie 12\n";
    struct Cas {
        const char* exemple;
        std::string cles;
    } cas[] = {
        // The four cases that a narrower reading refused.
        {"scenario3_echange.tso", "accident -2000000\n"},
        {"scenario3_echange.tso", "evaluation 5\n"},
        {"scenario3_echange.tso", "evaluation 7\n"},
        {"scenario3_echange.tso", "parametre2 100000\n"},
        // Each widened key at a large value; amounts past 32 bits saturate.
        {"scenario3_echange.tso", "accident -2147483648\n"},
        {"scenario3_echange.tso", "parametre1 2147483647\nparametre3 2147483647\nparametre2 -2147483648\n"},
        {"scenario3_echange.tso", "vitalite_max 2147483647\nvitalite_min -2147483647\ndeperissement 2147483647\n"
                                  "accident -2147483648\n"},
        {"scenario3_echange.tso", "vitalite_max -100\nvitalite_min -200\ndeperissement -2147483648\n"},
        {"scenario3_echange.tso", "age_max 2147483647\nage_reproduction -2147483648\n"},
        {"scenario3_echange.tso", "taux_mutation 100000\n"},
        {"scenario3_echange.tso", "nb_interactions 400\nparametre13 2147483647\nparametre10 2147483647\n"},
        {"scenario3_echange.tso", "nombre_max_enfant 3000\nmale_esp_enfant 3000\n"},
        {"scenario3_echange.tso", "taille_max_de_groupe 2147483647\naff_periode 2147483647\n"},
        {"scenario4_coalitions.tso",
         "parametre5 2147483647\nparametre9 2147483647\nparametre12 2147483647\nparametre1 1\nnb_interactions 300\n"},
        {"scenario4_coalitions.tso", "parametre7 1000\nparametre6 -2147483648\nparametre9 0\n"},
        {"scenario7_parrainage.tso", "parametre5 2147483647\nparametre14 2147483647\nparametre9 2147483647\n"},
        {"scenario7_parrainage.tso", "parametre5 -2147483648\nparametre13 2147483647\nparametre2 2147483647\n"},
        {"scenario6_favorable.tso", "parametre1 2147483647\nparametre2 2147483647\n"},
        {"optimiseur_labyrinthe.tso",
         "parametre1 2147483647\nparametre2 2147483647\nparametre3 2147483647\nparametre4 2147483647\n"},
        {"optimiseur_bits.tso", "nombre_max_enfant 100000\ntaille_max_population 60\n"},
        {"optimiseur_bits.tso", "surface_gene 5000\n"},                                                                             // the optimiser declares no gene
        {"scenario3_echange.tso", "scenario 0\nlocus2 =\nsurface_gene 2147483647\naff_distance 0\naff_locus_2 0\naff_locus_3 0\n"}, // only "sexe" declared
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.exemple) + " with " + c.cles);
        variante(c.exemple, court + c.cles);
        Resultat r = execute({TESSARA_BIN, "run.tso"});
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_FALSE(existe("tessara.err")) << lit_fichier("tessara.err");
        courbes_entieres();
        EXPECT_EQ(lignes(lit_fichier("tessara.mem")).size(), 1u);
        fs::remove("run.tsd");
    }
}

TEST_F(FichiersStockes, ValuesNoRunCanWorkWithStopBeforeAnyFileIsTouched)
{
    struct Cas {
        const char* exemple;
        std::string cles;
        std::string erreur;        // the exact bytes of "tessara.err"
        std::string explique = ""; // what stderr says besides
    } cas[] = {
        // Codes keep the empty detail line stored logs have; stderr explains.
        {"scenario3_echange.tso", "simulation 3\n", "339494490\n\n",
         "simulation 3 : le mode vaut 1 (l'optimiseur) ou 2 (la simulation sociale), aucun autre n'existe"},
        {"optimiseur_bits.tso", "evaluation 5\n", "497863\n\n",
         "evaluation 5 : en simulation 1, 0 (le labyrinthe), 1 (les trois bosses) ou 2 (le nombre de bits à 1) ; en "
         "simulation 2 toute valeur est acceptée"},
        {"scenario3_echange.tso", "graine 2147483648\n",
         "Erreur fich config : graine\nvaleur 2147483648 refusee, acceptees : 0..2147483647\n"},
        {"scenario3_echange.tso", "parametre3 4294967301\n",
         "Erreur fich config : parametre3\nvaleur 4294967301 refusee, acceptees : -2147483648..2147483647\n"},
        {"scenario3_echange.tso", "surface_gene 300\n", "9477546385\n\n"},
        {"scenario3_echange.tso", "surface_gene 2147483647\n", "9477546385\n\n"},
        {"scenario3_echange.tso", "taux_migration 101\n",
         "Erreur fich config : taux_migration\nvaleur 101 refusee, acceptees : 0..100\n"},
        {"scenario3_echange.tso", "taille_max_population 2147483647\n",
         "memoire insuffisante pour la population de depart\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cles);
        variante(c.exemple, c.cles);
        Resultat r = execute({TESSARA_BIN, "run.tso"});
        EXPECT_EQ(r.statut, 1);
        if (c.erreur.back() == '\n' && c.erreur.find('\n') + 1 == c.erreur.size()) {
            // The memory refusal's detail depends on the machine.
            EXPECT_EQ(lit_fichier("tessara.err").rfind(c.erreur, 0), 0u) << lit_fichier("tessara.err");
        } else {
            EXPECT_EQ(lit_fichier("tessara.err"), c.erreur);
        }
        EXPECT_NE(r.erreurs.find(c.explique), std::string::npos) << r.erreurs;
        EXPECT_FALSE(existe("run.tsd"));
        EXPECT_EQ(lit_fichier("tessara.mem"), "");
    }
}

TEST_F(FichiersStockes, ACapThatCannotKillInTimeStopsWithItsBoundAndKeepsTheRecordedYears)
{
    // An accident of -1 over a span of four billion: no individual dies of
    // the cap's strikes, which stop at their bound instead of running for days.
    variante("scenario3_echange.tso", "accident -1\ntaux_accident 0\nvitalite_max 2000000000\n"
                                      "vitalite_min -2000000000\ndeperissement 0\nage_max 1000\n"
                                      "nombre_max_enfant 400\nmale_esp_enfant 400\nnb_periodes_de_vie 50\n");
    Resultat r = execute({TESSARA_BIN, "run.tso"});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(lit_fichier("tessara.err"),
              "limite_effectif: trop de passes sans ramener la population a taille_max_population\n\n");
    EXPECT_NE(r.erreurs.find("1000 coups au plus"), std::string::npos) << r.erreurs;
    courbes_entieres();
}

} // namespace
