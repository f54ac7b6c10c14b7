// SPDX-License-Identifier: GPL-3.0-or-later
// The real `tessara` binary against a failing machine: a full disk, a
// second stop request, an error log that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;

namespace {

// An example with some keys put first (the first line of a key decides).
void variante(const std::string& exemple, const std::string& nom, const std::string& cles)
{
    ecrit_fichier(nom, cles + lit_fichier(fs::path(TESSARA_EXAMPLES) / exemple));
}

// Starts tessara on `tso` with stderr sent to `sortie_erreurs`.
pid_t lance(const std::string& tso, const std::string& sortie_erreurs = "stderr.txt")
{
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(sortie_erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        int nul = ::open("/dev/null", O_WRONLY);
        ::dup2(nul, 1);
        ::execl(TESSARA_BIN, TESSARA_BIN, tso.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Exit status, 128 + signal when killed; -1 when still running after `delai`.
int attend(pid_t pid, std::chrono::seconds delai = std::chrono::seconds(480))
{
    auto fin = std::chrono::steady_clock::now() + delai;
    int statut = 0;
    while (::waitpid(pid, &statut, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > fin) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &statut, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

// Whether `signal` waits to be delivered to the process `pid`.
bool signal_en_attente(pid_t pid, int signal)
{
    for (const auto& l : lignes(lit_fichier("/proc/" + std::to_string(pid) + "/status")))
        if (l.rfind("ShdPnd:", 0) == 0 || l.rfind("SigPnd:", 0) == 0)
            if ((std::stoull(l.substr(7), nullptr, 16) >> (signal - 1)) & 1u)
                return true;
    return false;
}

// Every line whole (ended, same width) and the years in order from 0.
void lignes_entieres(const std::string& fichier)
{
    const std::string texte = lit_fichier(fichier);
    if (texte.empty())
        return;
    EXPECT_EQ(texte.back(), '\n');
    const auto toutes = lignes(texte);
    for (std::size_t i = 0; i < toutes.size(); ++i) {
        auto c = champs(toutes[i]);
        ASSERT_EQ(c.size(), champs(toutes[0]).size()) << "line " << i;
        EXPECT_EQ(c[0], std::to_string(i));
    }
}

using Robustesse = TestDansDossier;

TEST_F(Robustesse, ASecondStopRequestEndsTheRunAtOnceKeepingEveryWholeLine)
{
    // Years of a few hundred milliseconds: the second request lands inside one.
    const std::string taille = "taille_max_population 200000\ntaille_max_de_groupe 1000\n";
    // How long the set-up and two years take on this machine (a sanitizer
    // build, a loaded one): the requests come once lines are recorded.
    variante("optimiseur_bits.tso", "essai.tso", "nb_periodes_de_vie 2\n" + taille);
    const auto debut = std::chrono::steady_clock::now();
    ASSERT_EQ(attend(lance("essai.tso", "essai.txt")), 0);
    const auto essai = std::chrono::steady_clock::now() - debut;
    variante("optimiseur_bits.tso", "run.tso", "nb_periodes_de_vie 100000000\n" + taille);
    ecrit_fichier("tessara.mem", "");
    pid_t pid = lance("run.tso");
    for (int i = 0; i < 600 && champs(lit_fichier("stderr.txt") + "x").size() == 1 && !existe("run.tsd"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(std::chrono::seconds(3), 2 * essai));
    ::kill(pid, SIGTERM);
    // Two requests: the second once the first was taken (a signal sent while
    // the same one is still pending merges with it, on a loaded machine).
    for (int i = 0; i < 500 && signal_en_attente(pid, SIGTERM); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(attend(pid), 128 + SIGTERM);
    EXPECT_NE(lit_fichier("stderr.txt").find("second arret demande"), std::string::npos);
    // The lines still in memory were written whole; the run log, which only
    // takes completed runs, got nothing.
    EXPECT_FALSE(lit_fichier("run.tsd").empty());
    lignes_entieres("run.tsd");
    EXPECT_EQ(lit_fichier("tessara.mem"), "");
}

// A small file system of its own, filled by the run. Needs the right to
// mount (root in a container that allows it); skipped elsewhere.
class DisquePlein : public TestDansDossier {
protected:
    void SetUp() override
    {
        TestDansDossier::SetUp();
        fs::create_directory("petit");
        if (::mount("tmpfs", "petit", "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here";
        monte_ = true;
        fs::current_path("petit");
    }
    void TearDown() override
    {
        if (monte_) {
            fs::current_path("..");
            ::umount("petit");
        }
        TestDansDossier::TearDown();
    }
    bool monte_ = false;
};

TEST_F(DisquePlein, AFullDiskIsAFatalErrorOnStderrAndTheCurveFileEndsWithAWholeLine)
{
    variante("optimiseur_bits.tso", "run.tso", "nb_periodes_de_vie 100000\n");
    ecrit_fichier("tessara.mem", "");
    // The run's own files leave a few pages; the curve file fills them.
    pid_t pid = lance("run.tso", "../stderr.txt");
    const int statut = attend(pid);
    const std::string erreurs = lit_fichier("../stderr.txt");
    EXPECT_EQ(statut, 1) << erreurs;
    EXPECT_NE(erreurs.find("erreur fatale : erreur ecriture ('run.tsd': No space left on device)"), std::string::npos)
        << erreurs;
    // "tessara.err" could not get a page either, and stderr says so.
    if (!existe("tessara.err") || lit_fichier("tessara.err").empty()) {
        EXPECT_NE(erreurs.find("tessara.err n'a pas pu etre ecrit"), std::string::npos) << erreurs;
    }
    EXPECT_GT(lit_fichier("run.tsd").size(), 1000u);
    lignes_entieres("run.tsd");
    EXPECT_EQ(lit_fichier("tessara.mem"), "");
}

TEST_F(Robustesse, AnErrorLogThatCannotBeWrittenIsSaidOnStderr)
{
    fs::create_directory("tessara.err");
    ecrit_fichier("run.tso", "simulation 1\n");
    pid_t pid = lance("run.tso");
    EXPECT_EQ(attend(pid), 1);
    const std::string erreurs = lit_fichier("stderr.txt");
    EXPECT_NE(erreurs.find("erreur fatale : Erreur fich config : niveau_affichage"), std::string::npos) << erreurs;
    EXPECT_NE(erreurs.find("tessara.err n'a pas pu etre ecrit : Is a directory"), std::string::npos) << erreurs;
    EXPECT_FALSE(existe("run.tsd"));
}

} // namespace
