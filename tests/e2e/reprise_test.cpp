// SPDX-License-Identifier: GPL-3.0-or-later
// Checkpoints with the real `tessara`: every fixed-seed reference case
// stopped after a few years and continued from its checkpoint writes its
// reference files byte for byte; so does a run stopped by a batch system's
// signal or killed between two checkpoints; a checkpoint that cannot be used
// is refused before any file is touched.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/flux_binaire.h"
#include "e2e/processus.h"
#include "output/fichier_courbes.h"
#include "run/reprise.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

const fs::path references = TESSARA_REFERENCES;

int annees(const std::string& tso)
{
    for (const auto& l : lignes(lit_fichier(tso)))
        if (l.rfind("nb_periodes_de_vie ", 0) == 0)
            return std::stoi(l.substr(19));
    return -1;
}

// The files a run wrote in `dossier`, by name, but its parameter file and
// its checkpoint.
std::set<std::string> fichiers_ecrits(const fs::path& dossier)
{
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && ext != ".tso" && ext != ".chk")
            noms.insert(e.path().filename().string());
    }
    return noms;
}

// The files of `obtenu` against those of the reference folder `attendu`: the
// same names and bytes, but the run log, whose last line is the run's (its
// time masked) after the line of the run stopped on the way.
void memes_fichiers(const fs::path& attendu, const fs::path& obtenu, int lignes_journal)
{
    const auto noms = fichiers_ecrits(attendu);
    ASSERT_FALSE(noms.empty());
    EXPECT_EQ(fichiers_ecrits(obtenu), noms);
    for (const auto& nom : noms) {
        SCOPED_TRACE(nom);
        std::string voulu = lit_fichier((attendu / nom).string());
        std::string eu = lit_fichier((obtenu / nom).string());
        if (nom == "tessara.mem") {
            const auto l = lignes(eu);
            ASSERT_EQ(static_cast<int>(l.size()), lignes_journal);
            voulu = sans_heure(voulu);
            eu = sans_heure(l.back() + "\n");
        }
        const bool egaux = voulu == eu;
        EXPECT_TRUE(egaux) << (obtenu / nom).string() << " differs from " << (attendu / nom).string();
        if (!egaux && nom.find(".bmp") == std::string::npos) {
            EXPECT_EQ(eu, voulu);
        }
    }
}

class ReprisesDeReference : public TestDansDossier, public ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(ReprisesDeReference, StoppedAfterAFewYearsAndResumedTheRunWritesItsReferenceFiles)
{
    const std::string cas = GetParam();
    const fs::path attendu = references / cas;
    const std::string tso = cas + ".tso";
    const std::string texte = lit_fichier((attendu / tso).string());
    const int limite = annees((attendu / tso).string());
    ASSERT_GT(limite, 2);
    for (int arret : {1, limite / 2, limite - 1}) {
        SCOPED_TRACE("stopped after " + std::to_string(arret) + " years");
        const fs::path ici = fs::current_path();
        const fs::path dossier = ici / ("arret" + std::to_string(arret));
        fs::create_directory(dossier);
        fs::current_path(dossier);
        ecrit_fichier("tessara.mem", "");
        // The first line of a key decides: the first part stops early,
        // writing its checkpoint every year, which must change nothing.
        ecrit_fichier(tso, "nb_periodes_de_vie " + std::to_string(arret) + "\n" + texte);
        Resultat r = execute({TESSARA_BIN, "--checkpoint-every", "1", tso});
        ASSERT_EQ(r.statut, 0) << r.erreurs << lit_fichier("tessara.err");
        ASSERT_TRUE(existe(cas + ".chk"));
        ecrit_fichier(tso, texte);
        r = execute({TESSARA_BIN, "--resume", cas + ".chk", tso});
        ASSERT_EQ(r.statut, 0) << r.erreurs << lit_fichier("tessara.err");
        fs::current_path(ici);
        memes_fichiers(attendu, dossier, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, ReprisesDeReference, ::testing::ValuesIn(sous_dossiers(TESSARA_REFERENCES)),
                         [](const auto& info) { return info.param; });

namespace {

// Starts `tessara ARGUMENTS...` with stdout and stderr in files.
pid_t lance(const std::vector<std::string>& arguments)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        int nul = ::open("/dev/null", O_WRONLY);
        ::dup2(nul, 1);
        std::vector<char*> argv{const_cast<char*>(TESSARA_BIN)};
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(TESSARA_BIN, argv.data());
        ::_exit(127);
    }
    return pid;
}

int attend(pid_t pid)
{
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

using Interruptions = TestDansDossier;

} // namespace

// A run long enough to be stopped on its way: the exchange example over
// many years (a few seconds).
TEST_F(Interruptions, ARunStoppedBySignalOrKilledGoesOnFromItsCheckpointToTheSameFiles)
{
    const std::string texte = "nb_periodes_de_vie 1500\ngraine 17\n" +
                              lit_fichier((fs::path(TESSARA_EXAMPLES) / "scenario3_echange.tso").string());
    fs::create_directory("entier");
    ecrit_fichier("entier/run.tso", texte);
    ecrit_fichier("entier/tessara.mem", "");
    fs::current_path("entier");
    ASSERT_EQ(execute({TESSARA_BIN, "run.tso"}).statut, 0);
    fs::current_path("..");

    struct Cas {
        int signal;
        const char* tous_les; // --checkpoint-every
    };
    for (const Cas& c : {Cas{SIGUSR1, nullptr}, Cas{SIGTERM, nullptr}, Cas{SIGINT, "100000"}, Cas{SIGKILL, "20"}}) {
        SCOPED_TRACE(c.signal);
        const std::string nom = "coupe" + std::to_string(c.signal);
        fs::create_directory(nom);
        ecrit_fichier(nom + "/run.tso", texte);
        ecrit_fichier(nom + "/tessara.mem", "");
        fs::current_path(nom);
        std::vector<std::string> arguments{"run.tso"};
        if (c.tous_les)
            arguments.insert(arguments.begin(), {"--checkpoint-every", c.tous_les});
        const pid_t pid = lance(arguments);
        // Killed once a checkpoint exists; stopped once the run is under way.
        const std::string attendu = c.signal == SIGKILL ? "run.chk" : "run.tsd";
        for (int i = 0; i < 3000 && !existe(attendu); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(existe(attendu));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(pid, c.signal);
        ASSERT_EQ(attend(pid), 128 + c.signal) << "the run ended before the signal";
        ASSERT_TRUE(existe("run.chk"));
        if (c.signal != SIGKILL) {
            EXPECT_NE(lit_fichier("stderr.txt").find("tessara --resume run.chk"), std::string::npos);
            EXPECT_EQ(lignes(lit_fichier("tessara.mem")).size(), 1u);
        }
        const Resultat r = execute({TESSARA_BIN, "--resume", "run.chk"});
        EXPECT_EQ(r.statut, 0) << r.erreurs << lit_fichier("tessara.err");
        fs::current_path("..");
        EXPECT_EQ(lit_fichier(nom + "/run.tsd"), lit_fichier("entier/run.tsd"));
        const auto journal = lignes(lit_fichier(nom + "/tessara.mem"));
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(sans_heure(journal.back() + "\n"), sans_heure(lit_fichier("entier/tessara.mem")));
    }
}

namespace {

using CheckpointsCasses = TestDansDossier;

// The checkpoint `octets` with its checksum made right again.
std::string resigne(std::string octets)
{
    const std::size_t fin = octets.size() - 8;
    Ecriture somme;
    somme.u64(empreinte(std::string_view(octets).substr(0, fin)));
    return octets.replace(fin, 8, somme.texte());
}

} // namespace

TEST_F(CheckpointsCasses, EachIsRefusedWithItsMessageBeforeAnyFileIsTouched)
{
    // Past 256 years the curve file holds lines at the checkpoint.
    const std::string texte = "nb_periodes_de_vie 300\ngraine 5\n" +
                              lit_fichier((fs::path(TESSARA_EXAMPLES) / "scenario3_echange.tso").string());
    ecrit_fichier("run.tso", texte);
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(execute({TESSARA_BIN, "--checkpoint-every", "100", "run.tso"}).statut, 0);
    const std::string bon = lit_fichier("run.chk");
    const std::string courbes = lit_fichier("run.tsd");
    const std::string journal = lit_fichier("tessara.mem");
    ASSERT_GT(bon.size(), 1000u);
    const std::size_t version = Reprise::MAGIQUE.size();

    struct Cas {
        std::string nom;
        std::string octets;  // the checkpoint's bytes, when a file
        std::string message; // the first line of tessara.err
        std::string parametres = "";
    };
    std::string autre_version = bon;
    autre_version[version] = static_cast<char>(Reprise::VERSION_FORMAT + 1);
    std::string retourne = bon;
    retourne[bon.size() / 2] = static_cast<char>(retourne[bon.size() / 2] ^ 0x10);
    const std::vector<Cas> cas = {
        {"empty", "", MESSAGE_REPRISE_ILLISIBLE},
        {"not a checkpoint", "graine 5\n", MESSAGE_REPRISE_ILLISIBLE},
        {"cut in its head", bon.substr(0, 30), MESSAGE_REPRISE_ILLISIBLE},
        {"cut in the middle", bon.substr(0, bon.size() / 2), MESSAGE_REPRISE_ILLISIBLE},
        {"cut by one byte", bon.substr(0, bon.size() - 1), MESSAGE_REPRISE_ILLISIBLE},
        {"one flipped bit", retourne, MESSAGE_REPRISE_ILLISIBLE},
        {"another format version", resigne(autre_version), MESSAGE_REPRISE_VERSION},
        {"other genes", bon, MESSAGE_REPRISE_PARAMETRES, "locus2 3\n" + texte},
        {"other columns", bon, MESSAGE_REPRISE_PARAMETRES, "aff_locus_2 0\n" + texte},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        fs::remove("tessara.err");
        ecrit_fichier("casse.chk", c.octets);
        std::vector<std::string> arguments{TESSARA_BIN, "--resume", "casse.chk"};
        if (!c.parametres.empty()) {
            ecrit_fichier("autre.tso", c.parametres);
            arguments.push_back("autre.tso");
        }
        const Resultat r = execute(arguments);
        EXPECT_EQ(r.statut, 1);
        const auto erreur = lignes(lit_fichier("tessara.err"));
        ASSERT_FALSE(erreur.empty());
        EXPECT_EQ(erreur[0], c.message);
        EXPECT_EQ(lit_fichier("run.tsd"), courbes);
        EXPECT_EQ(lit_fichier("tessara.mem"), journal);
    }

    // A directory, a missing file, a curve file gone or shorter than at the
    // checkpoint.
    fs::create_directory("dossier.chk");
    struct Autre {
        std::string chemin;
        std::string message;
    };
    for (const Autre& a : {Autre{"dossier.chk", MESSAGE_REPRISE_ABSENTE}, Autre{"absent.chk", MESSAGE_REPRISE_ABSENTE}}) {
        SCOPED_TRACE(a.chemin);
        fs::remove("tessara.err");
        EXPECT_EQ(execute({TESSARA_BIN, "--resume", a.chemin}).statut, 1);
        EXPECT_EQ(lignes(lit_fichier("tessara.err"))[0], a.message);
    }
    ecrit_fichier("run.tsd", courbes.substr(0, courbes.size() / 2));
    fs::remove("tessara.err");
    EXPECT_EQ(execute({TESSARA_BIN, "--resume", "run.chk"}).statut, 1);
    EXPECT_EQ(lignes(lit_fichier("tessara.err"))[0], MESSAGE_REPRISE_COURBES);
    EXPECT_EQ(lit_fichier("run.tsd"), courbes.substr(0, courbes.size() / 2));
    fs::remove("run.tsd");
    fs::remove("tessara.err");
    EXPECT_EQ(execute({TESSARA_BIN, "--resume", "run.chk"}).statut, 1);
    EXPECT_EQ(lignes(lit_fichier("tessara.err"))[0], MESSAGE_REPRISE_COURBES);
    EXPECT_FALSE(existe("run.tsd"));
}
