// The command line of the real tessara and traceur: options answered before
// anything is created, usage errors with status 2, nothing touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "processus.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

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
