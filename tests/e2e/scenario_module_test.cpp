// SPDX-License-Identifier: GPL-3.0-or-later
// Users' scenario modules with the real `tessara`: a module re-writing a
// built-in scenario gives that scenario's reference files byte for byte
// with the same seed (the run log records the number the file names); a
// module that cannot be used, or a scenario number no module registers, is
// refused before any run file is touched; a hook that fails stops the run
// with its message and keeps the lines recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/flux_binaire.h"
#include "e2e/processus.h"
#include "run/reprise.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;
using tessara::noyau::Ecriture;
using tessara::noyau::Reprise;

namespace {

const fs::path references = TESSARA_REFERENCES;
const std::string modules = TESSARA_MODULES;

std::string module(const std::string& nom) { return modules + "/" + nom + ".so"; }

// The reference case `cas` copied here with its scenario number changed.
std::string copie_cas(const std::string& cas, int ancien, int nouveau)
{
    std::string texte = lit_fichier((references / cas / (cas + ".tso")).string());
    const std::string avant = "\nscenario " + std::to_string(ancien) + "\n";
    const auto ou = texte.find(avant);
    EXPECT_NE(ou, std::string::npos);
    texte.replace(ou, avant.size(), "\nscenario " + std::to_string(nouveau) + "\n");
    ecrit_fichier(cas + ".tso", texte);
    return cas + ".tso";
}

// The run log's fields but the time and the scenario number.
std::string journal_sans_heure_ni_scenario(const std::string& texte)
{
    std::string ligne = sans_heure(texte);
    std::string resultat;
    int champ = 0;
    for (char c : ligne) {
        if (c == '\t')
            ++champ;
        if (champ != 17 || c == '\t')
            resultat += c;
    }
    return resultat;
}

using ModuleDeScenarios = TestDansDossier;

TEST_F(ModuleDeScenarios, ARewrittenBuiltInScenarioGivesItsReferenceFilesByteForByte)
{
    struct Cas {
        std::string cas, module;
        int ancien, nouveau;
    } cas[] = {
        {"scenario6", "gene_favorable", 6, 106},
        // Built for version 1 of the interface: it runs as it always did.
        {"scenario6", "gene_favorable_v1", 6, 106},
        {"scenario3", "echange", 3, 103},
        {"scenario3_un_groupe", "echange", 3, 103},
        // The offer seeing its partner (version 2): the same draws.
        {"scenario3", "partenaire", 3, 103},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cas);
        fs::create_directory(c.cas);
        fs::current_path(c.cas);
        const std::string tso = copie_cas(c.cas, c.ancien, c.nouveau);
        ecrit_fichier("tessara.mem", "");
        Resultat r = execute({TESSARA_BIN, "--scenario-module", module(c.module), tso});
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const fs::path attendu = references / c.cas;
        for (const auto& e : fs::directory_iterator(attendu)) {
            const std::string nom = e.path().filename().string();
            if (nom == c.cas + ".tso")
                continue;
            SCOPED_TRACE(nom);
            const std::string voulu = lit_fichier(e.path().string());
            const std::string obtenu = lit_fichier(nom);
            if (nom == "tessara.mem") {
                EXPECT_EQ(journal_sans_heure_ni_scenario(obtenu), journal_sans_heure_ni_scenario(voulu));
                EXPECT_NE(obtenu.find("\t" + std::to_string(c.nouveau) + "\t"), std::string::npos);
            } else {
                EXPECT_TRUE(obtenu == voulu) << "differs from " << e.path().string();
            }
        }
        fs::current_path("..");
    }
}

TEST_F(ModuleDeScenarios, AModuleOrANumberThatCannotServeIsRefusedBeforeAnyFileIsTouched)
{
    struct Cas {
        std::vector<std::string> options;
        int scenario;
        std::string message;
    } cas[] = {
        {{"--scenario-module", modules + "/absent.so"}, 106, "module de scenarios illisible : " + modules + "/absent.so"},
        {{"--scenario-module", module("sans_entree")}, 106, "module de scenarios sans point d'entree"},
        {{"--scenario-module", module("autre_version")}, 120, "module de scenarios d'une autre interface"},
        {{"--scenario-module", module("numero_bas")}, 106, "module de scenarios numero_bas : scenario 7"},
        {{"--scenario-module", module("double")}, 130, "module de scenarios double : scenario 130 deja enregistre"},
        {{"--scenario-module", module("vide")}, 106, "module de scenarios vide : " + module("vide")},
        {{}, 106, "scenario 106 : aucun module ne l'enregistre"},
        {{"--scenario-module", module("gene_favorable")}, 107, "scenario 107 : aucun module ne l'enregistre"},
        {{"--scenario-module", module("panne")}, 151, "scenario 151 (panne) : offre sans resolution"},
        {{"--scenario-module", module("gene_favorable")}, 50, "Erreur fich config : scenario"},
        // Columns of its own that cannot be recorded.
        {{"--scenario-module", module("mesures")}, 161, "scenario 161 : colonne \"Kin\""},
        {{"--scenario-module", module("mesures")}, 162, "scenario 162 : colonne \"distance\" deja prise"},
        {{"--scenario-module", module("mesures")}, 164, "scenario 164 : 14 colonnes par ligne de courbes"},
        {{"--scenario-module", module("mesures")}, 165, "scenario 165 : colonne \"a\" deja prise"},
        {{"--scenario-module", module("gene_favorable")}, 1000, "Erreur fich config : scenario"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message);
        const std::string tso = copie_cas("scenario6", 6, c.scenario);
        std::vector<std::string> arguments = {TESSARA_BIN};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(tso);
        Resultat r = execute(arguments);
        EXPECT_EQ(r.statut, 1) << r.erreurs;
        EXPECT_NE(lit_fichier("tessara.err").find(c.message), std::string::npos) << lit_fichier("tessara.err");
        EXPECT_NE(r.erreurs.find(c.message), std::string::npos) << r.erreurs;
        EXPECT_FALSE(fs::exists("scenario6.tsd"));
        fs::remove("tessara.err");
    }
    // The option without a path, or twice, is a usage error.
    Resultat r = execute({TESSARA_BIN, "--scenario-module"});
    EXPECT_EQ(r.statut, 2);
    r = execute({TESSARA_BIN, "--scenario-module", module("gene_favorable"), "--scenario-module", module("echange"),
                 copie_cas("scenario6", 6, 106)});
    EXPECT_EQ(r.statut, 2);
    EXPECT_NE(r.erreurs.find("--scenario-module une seule fois"), std::string::npos) << r.erreurs;
    EXPECT_FALSE(fs::exists("scenario6.tsd"));
}

// A scenario's own columns come after the built-in ones, which stay the
// reference's byte for byte (recording changes nothing of the run); the
// values agree with a recount through the views; `--colonnes` lists them.
TEST_F(ModuleDeScenarios, AScenariosOwnColumnsFollowTheBuiltInOnesOfTheSameRun)
{
    const std::string tso = copie_cas("scenario6", 6, 160);
    Resultat r = execute({TESSARA_BIN, "--scenario-module", module("mesures"), "--colonnes", tso});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find("\neffectif_vu\t\tliving individuals, the population's count\n"), std::string::npos)
        << r.sortie;
    EXPECT_NE(r.sortie.find("\nfavorables\t\t"), std::string::npos) << r.sortie;
    EXPECT_FALSE(fs::exists("scenario6.tsd"));

    r = execute({TESSARA_BIN, "--scenario-module", module("mesures"), tso});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::string reference = lit_fichier((references / "scenario6" / "scenario6.tsd").string());
    const std::string obtenu = lit_fichier("scenario6.tsd");
    std::istringstream lignes_reference(reference), lignes(obtenu);
    std::string attendue, ligne;
    int n = 0, avec_favorables = 0;
    while (std::getline(lignes_reference, attendue)) {
        ASSERT_TRUE(std::getline(lignes, ligne)) << "line " << n;
        SCOPED_TRACE(ligne);
        ASSERT_EQ(ligne.substr(0, attendue.size() + 1), attendue + "\t");
        std::istringstream propres(ligne.substr(attendue.size() + 1));
        int effectif = -1, recompte = -1, groupes = -1, favorables = -1;
        propres >> effectif >> recompte >> groupes >> favorables;
        EXPECT_GT(effectif, 0);
        EXPECT_EQ(recompte, effectif);
        EXPECT_GT(groupes, 0);
        EXPECT_GE(favorables, 0);
        EXPECT_LE(favorables, effectif);
        avec_favorables += favorables > 0;
        ++n;
    }
    EXPECT_FALSE(std::getline(lignes, ligne));
    EXPECT_GT(n, 10);
    EXPECT_GT(avec_favorables, 0);

    // A partner chosen that is the member itself stops the run.
    r = execute({TESSARA_BIN, "--scenario-module", module("partenaire"), copie_cas("scenario3", 3, 171)});
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(lit_fichier("tessara.err").find("scenario 171 : choisit_partenaire : l'individu lui-meme"),
              std::string::npos)
        << lit_fichier("tessara.err");

    // A record that draws would change the run: it stops it.
    fs::remove("scenario6.tsd");
    r = execute({TESSARA_BIN, "--scenario-module", module("mesures"), copie_cas("scenario6", 6, 163)});
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(lit_fichier("tessara.err").find("scenario 163 : tirage pendant un releve"), std::string::npos);
}

TEST_F(ModuleDeScenarios, AHookThatFailsStopsTheRunWithItsMessageAndKeepsTheLinesRecorded)
{
    struct Cas {
        int scenario;
        std::string message, detail;
        std::size_t lignes;
    } cas[] = {
        {150, "scenario 150 (panne) : bonus_individuel : panne voulue a l'annee 5", "seconde ligne du detail", 5},
        {152, "scenario utilisateur : gene absent : barbe_verte", "aucune cle locus1..locus7", 1},
        {153, "scenario 153 : arret voulu", "erreur signalee par le scenario", 2},
        // Not a std::exception: the same fatal error, not std::terminate.
        {154, "scenario 154 (panne) : bonus_individuel : exception de type int",
         "qui ne derive pas de std::exception", 5},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message);
        const std::string tso = copie_cas("scenario6", 6, c.scenario);
        Resultat r = execute({TESSARA_BIN, "--scenario-module", module("panne"), tso});
        EXPECT_EQ(r.statut, 1) << r.erreurs;
        const std::string err = lit_fichier("tessara.err");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(c.detail), std::string::npos) << err;
        // The curve file keeps the lines recorded before the failing year.
        const std::string courbes = lit_fichier("scenario6.tsd");
        EXPECT_EQ(static_cast<std::size_t>(std::count(courbes.begin(), courbes.end(), '\n')), c.lignes);
        fs::remove("tessara.err");
        fs::remove("scenario6.tsd");
    }
}

TEST_F(ModuleDeScenarios, AStoppedRunSaysHowToGoOnWithItsModuleAndThatCommandGoesOn)
{
    // Scenario 155 asks for a stop during year 3, as Ctrl+C would.
    const std::string tso = copie_cas("scenario6", 6, 155);
    Resultat r = execute({TESSARA_BIN, "--scenario-module", module("panne"), tso});
    ASSERT_EQ(r.statut, 128 + SIGTERM) << r.erreurs;
    const std::string commande = "tessara --scenario-module " + module("panne") + " --resume scenario6.chk";
    EXPECT_NE(r.erreurs.find("apres l'annee 3, fichiers complets; pour continuer: " + commande + "\n"),
              std::string::npos)
        << r.erreurs;
    // That command (the program's path for "tessara") goes on as the run
    // would have without the stop: scenario 156.
    r = execute({TESSARA_BIN, "--scenario-module", module("panne"), "--resume", "scenario6.chk"});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::string repris = lit_fichier("scenario6.tsd");
    fs::create_directory("sans_arret");
    fs::current_path("sans_arret");
    copie_cas("scenario6", 6, 156);
    ASSERT_EQ(execute({TESSARA_BIN, "--scenario-module", module("panne"), tso}).statut, 0);
    EXPECT_GT(lignes(repris).size(), 4u);
    EXPECT_TRUE(lit_fichier("scenario6.tsd") == repris);
}

} // namespace

namespace {

// The checkpoint's checksum made right again after a change.
std::string resigne(std::string octets)
{
    const std::size_t fin = octets.size() - 8;
    Ecriture somme;
    somme.u64(tessara::noyau::empreinte(std::string_view(octets).substr(0, fin)));
    return octets.replace(fin, 8, somme.texte());
}

// Where the scenario record of a checkpoint's head starts: after the magic,
// the format, the program's version (a string) and the parameters' hash.
std::size_t debut_scenario(const std::string& octets)
{
    const std::size_t version = Reprise::MAGIQUE.size() + 4;
    std::uint64_t longueur = 0;
    for (int k = 7; k >= 0; --k)
        longueur = (longueur << 8) | static_cast<unsigned char>(octets[version + static_cast<std::size_t>(k)]);
    return version + 8 + static_cast<std::size_t>(longueur) + 8;
}

} // namespace

TEST_F(ModuleDeScenarios, ACheckpointRecordsTheModuleAndIsRefusedWithoutIt)
{
    const std::string tso = copie_cas("scenario6", 6, 106);
    const std::string texte = lit_fichier(tso);
    ecrit_fichier("tessara.mem", "");
    ecrit_fichier(tso, "nb_periodes_de_vie 20\n" + texte);
    const std::string module_favorable = module("gene_favorable");
    Resultat r = execute({TESSARA_BIN, "--scenario-module", module_favorable, "--checkpoint-every", "10", tso});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ecrit_fichier(tso, texte);
    const std::string bon = lit_fichier("scenario6.chk");
    const std::size_t s = debut_scenario(bon);
    ASSERT_EQ(bon[s], 1);
    std::string autre_version = bon;
    const std::size_t v = autre_version.find("1.0", s);
    ASSERT_NE(v, std::string::npos);
    autre_version.replace(v, 3, "0.9");
    struct Cas {
        std::string nom, octets;
        std::vector<std::string> options;
        std::string detail;
    } cas[] = {
        {"without its module", bon, {}, "du module gene_favorable version 1.0, qui n'est pas charge"},
        {"another module", bon, {"--scenario-module", module("echange")}, "qui n'est pas charge"},
        {"another version", resigne(autre_version), {"--scenario-module", module_favorable}, "version 0.9, pas celui du module gene_favorable version 1.0 charge"},
    };
    const std::string courbes = lit_fichier("scenario6.tsd");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ecrit_fichier("casse.chk", c.octets);
        fs::copy_file("scenario6.tsd", "casse.tsd", fs::copy_options::overwrite_existing);
        std::vector<std::string> arguments = {TESSARA_BIN};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--resume", "casse.chk"});
        r = execute(arguments);
        EXPECT_EQ(r.statut, 1);
        const std::string err = lit_fichier("tessara.err");
        EXPECT_NE(err.find(tessara::noyau::MESSAGE_REPRISE_SCENARIO), std::string::npos) << err;
        EXPECT_NE(err.find(c.detail), std::string::npos) << err;
        EXPECT_EQ(lit_fichier("casse.tsd"), courbes);
        fs::remove("tessara.err");
    }
    // With its module the run goes on to the uninterrupted run's files.
    r = execute({TESSARA_BIN, "--scenario-module", module_favorable, "--resume", "scenario6.chk", tso});
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(lit_fichier("scenario6.tsd") == lit_fichier((references / "scenario6" / "scenario6.tsd").string()));
}

TEST_F(ModuleDeScenarios, ACheckpointOfTheFirstFormatStillGoesOn)
{
    // A built-in scenario's checkpoint written as the first format wrote it:
    // no scenario record, format 1.
    fs::copy_file(references / "scenario6" / "scenario6.tso", "scenario6.tso");
    const std::string texte = lit_fichier("scenario6.tso");
    ecrit_fichier("scenario6.tso", "nb_periodes_de_vie 20\n" + texte);
    ASSERT_EQ(execute({TESSARA_BIN, "--checkpoint-every", "10", "scenario6.tso"}).statut, 0);
    ecrit_fichier("scenario6.tso", texte);
    std::string octets = lit_fichier("scenario6.chk");
    const std::size_t s = debut_scenario(octets);
    ASSERT_EQ(octets[s], 0);
    octets.erase(s, 1);
    octets[Reprise::MAGIQUE.size()] = 1;
    ecrit_fichier("scenario6.chk", resigne(octets));
    Resultat r = execute({TESSARA_BIN, "--resume", "scenario6.chk", "scenario6.tso"});
    ASSERT_EQ(r.statut, 0) << r.erreurs << lit_fichier("tessara.err");
    EXPECT_TRUE(lit_fichier("scenario6.tsd") == lit_fichier((references / "scenario6" / "scenario6.tsd").string()));
}
