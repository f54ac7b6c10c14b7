// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the real tessara and traceur: options answered before
// anything is created, usage errors with status 2, nothing touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/cles_parametres.h"
#include "processus.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

struct Cas {
    std::vector<std::string> arguments;
    int statut;
    std::string sortie;  // regex over standard output
    std::string erreurs; // regex over standard error
};

std::set<std::string> contenu_du_dossier()
{
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator("."))
        noms.insert(e.path().filename().string());
    return noms;
}

// Runs every case in a directory holding only `run.tso` and `run.tsd`, with
// no display at all: the answers must not need one.
void verifie(const std::string& programme, const std::vector<Cas>& cas)
{
    ecrit_fichier("run.tso", "niveau_affichage 5\n");
    ecrit_fichier("run.tsd", "0\t1\n");
    const std::set<std::string> avant = contenu_du_dossier();
    const Environnement sans_affichage{{}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}};
    for (const Cas& c : cas) {
        std::vector<std::string> ligne = {programme};
        ligne.insert(ligne.end(), c.arguments.begin(), c.arguments.end());
        std::string texte;
        for (const auto& a : c.arguments)
            texte += " " + a;
        SCOPED_TRACE(programme + texte);
        Resultat r = execute(ligne, sans_affichage);
        EXPECT_EQ(r.statut, c.statut);
        EXPECT_TRUE(std::regex_search(r.sortie, std::regex(c.sortie))) << r.sortie;
        EXPECT_TRUE(std::regex_search(r.erreurs, std::regex(c.erreurs))) << r.erreurs;
        EXPECT_EQ(contenu_du_dossier(), avant);
        EXPECT_EQ(lit_fichier("run.tsd"), "0\t1\n");
    }
}

// Answers shared by both programs, about `nom`.
std::vector<Cas> cas_communs(const std::string& nom)
{
    const std::string aide = "^Usage: " + nom + " [\\s\\S]*Codes de sortie: 0 succes[\\s\\S]*docs/parametres\\.md";
    const std::string version = "^" + nom + " [0-9]+\\.[0-9]+ \\(commit [^ )]+\\)\n$";
    const std::string usage = "^" + nom + ": [^\n]+\nUsage: " + nom + "[^']*'" + nom + " --help' pour l'aide\\.\n$";
    return {
        {{"--help"}, 0, aide, "^$"},
        {{"-h"}, 0, aide, "^$"},
        {{"--version"}, 0, version, "^$"},
        // Answered at once, whatever comes after.
        {{"--version", "x"}, 0, version, "^$"},
        {{"-h", "run.tsd"}, 0, aide, "^$"},
        {{"--frobnique"}, 2, "^$", usage},
        {{"--frobnique"}, 2, "^$", "option inconnue: --frobnique"},
        {{"-x", "run.tsd"}, 2, "^$", "option inconnue: -x"},
        {{"--help=1"}, 2, "^$", "option inconnue"},
        {{"run.tsd", "x"}, 2, "^$", "un seul argument attendu"},
        {{"run.tsd", "x", "y"}, 2, "^$", usage},
        // Options come before the argument: after it they are a second one.
        {{"run.tsd", "--help"}, 2, "^$", "un seul argument attendu"},
    };
}

} // namespace

using LigneCommandeTessara = TestDansDossier;

TEST_F(LigneCommandeTessara, OptionsAndUsageErrorsCreateNothing)
{
    auto cas = cas_communs("tessara");
    // Help says where the outputs go and names the window's keys.
    cas.push_back({{"--help"}, 0, "Ctrl\\+S[\\s\\S]*tessara\\.err[\\s\\S]*128 \\+ signal", "^$"});
    verifie(TESSARA_BIN, cas);
}

TEST_F(LigneCommandeTessara, TheTablesOfColumnsAndKeysAnswerAndCreateNothing)
{
    // Each reference run: its recorded columns, as many as its curve file's
    // lines hold, the year count first, each name once.
    for (const auto& e : fs::directory_iterator(TESSARA_REFERENCES)) {
        const std::string cas = e.path().filename().string();
        SCOPED_TRACE(cas);
        const Resultat r = execute({TESSARA_BIN, "--colonnes", (e.path() / (cas + ".tso")).string()});
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        const auto table = lignes(r.sortie);
        ASSERT_GE(table.size(), 2u);
        EXPECT_EQ(table[0], "name\tformer\tmeaning");
        std::set<std::string> noms;
        for (std::size_t i = 1; i < table.size(); ++i) {
            const auto c = champs(table[i]);
            ASSERT_EQ(c.size(), 3u) << table[i];
            EXPECT_TRUE(noms.insert(c[0]).second) << c[0];
        }
        EXPECT_EQ(champs(table[1])[0], "year");
        const auto tsd = lignes(lit_fichier((e.path() / (cas + ".tsd")).string()));
        ASSERT_FALSE(tsd.empty());
        EXPECT_EQ(table.size() - 1, champs(tsd[0]).size());
    }

    // The key table, in reading order.
    const Resultat r = execute({TESSARA_BIN, "--cles"});
    EXPECT_EQ(r.statut, 0);
    const auto table = lignes(r.sortie);
    ASSERT_EQ(table.size(), cles_parametres().size() + 1);
    EXPECT_EQ(table[0], "key\tmeaning\tunit\tdefault\tmin\tmax\tin_code\tused_by");
    for (std::size_t i = 0; i < cles_parametres().size(); ++i) {
        const CleParametre& c = cles_parametres()[i];
        const auto ligne = champs(table[i + 1]);
        ASSERT_EQ(ligne.size(), 8u) << table[i + 1];
        EXPECT_EQ(ligne[0], c.cle);
        EXPECT_EQ(ligne[4] + ".." + ligne[5], texte_plage(c));
        EXPECT_EQ(ligne[6], c.defaut_en_code ? std::to_string(*c.defaut_en_code) : "") << c.cle;
    }

    // A refused parameter file: the reader's message on stderr, status 1,
    // and no error log or other file created.
    ecrit_fichier("incomplet.tso", "niveau_affichage 0\n");
    const std::set<std::string> avant = contenu_du_dossier();
    const Resultat refus = execute({TESSARA_BIN, "--colonnes", "incomplet.tso"});
    EXPECT_EQ(refus.statut, 1);
    EXPECT_NE(refus.erreurs.find("Erreur fich config : simulation"), std::string::npos) << refus.erreurs;
    EXPECT_EQ(refus.sortie, "");
    EXPECT_EQ(contenu_du_dossier(), avant);
}

#ifdef TRACEUR_BIN
using LigneCommandeTraceur = TestDansDossier;

TEST_F(LigneCommandeTraceur, OptionsAndUsageErrorsCreateNothing)
{
    auto cas = cas_communs("traceur");
    cas.push_back({{"--help"}, 0, "--export IMAGE\\.png\\|IMAGE\\.svg[\\s\\S]*--noms", "^$"});
    cas.push_back({{"--export"}, 2, "^$", "l'option --export attend une valeur"});
    cas.push_back({{"--export", "a.png"}, 2, "^$", "--export demande un fichier de courbes"});
    cas.push_back({{"--size", "300x200", "run.tsd"}, 2, "^$", "--size ne sert qu'avec --export"});
    for (const char* taille : {"abc", "300x", "300x200x1", "20x20", "300x20000", "-300x200"})
        cas.push_back({{"--export", "a.png", "--size", taille, "run.tsd"}, 2, "^$", "taille incorrecte"});
    cas.push_back({{"--export=a.png", "run.tsd", "b.tsd"}, 2, "^$", "un seul argument attendu"});
    verifie(TRACEUR_BIN, cas);
}
#endif
