// SPDX-License-Identifier: GPL-3.0-or-later
// The real `tessara` stopped at the edges of a run: during its start-up,
// once every year is computed, and continued from a checkpoint older than
// its curve file. Each request comes at a point the test knows: while the
// program waits on a named pipe the test holds, or raised by the run itself
// (a scenario module), never after a guessed delay.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/processus.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;

namespace {

std::string module(const std::string& nom) { return std::string(TESSARA_MODULES) + "/" + nom + ".so"; }

// An example with some keys put first (the first line of a key decides).
std::string variante(const std::string& exemple, const std::string& cles)
{
    return cles + lit_fichier(fs::path(TESSARA_EXAMPLES) / exemple);
}

// Starts tessara with `arguments`, its output to `sortie` and `erreurs`.
pid_t lance(const std::vector<std::string>& arguments, const std::string& sortie, const std::string& erreurs)
{
    std::vector<std::string> tout{TESSARA_BIN};
    tout.insert(tout.end(), arguments.begin(), arguments.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        std::vector<char*> argv;
        for (auto& a : tout)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// "exit N" or "signal N".
std::string fin_de(pid_t pid)
{
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    return WIFEXITED(statut) ? "exit " + std::to_string(WEXITSTATUS(statut))
                             : "signal " + std::to_string(WTERMSIG(statut));
}

// Waits until `pid` is blocked opening a named pipe for want of a reader
// (the kernel's wait_for_partner; where that name is hidden, an openat call
// seen twice 20 ms apart). False when it ended first.
bool attend_un_lecteur(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    auto ouvre = [&] { return lit_fichier(proc + "/syscall").rfind("257 ", 0) == 0; };
    for (;;) {
        int statut = 0;
        if (::waitpid(pid, &statut, WNOHANG) == pid)
            return false;
        if (lit_fichier(proc + "/wchan") == "wait_for_partner")
            return true;
        if (ouvre()) {
            ::usleep(20000);
            if (ouvre())
                return true;
        }
        ::usleep(1000);
    }
}

// Every file of the current directory and its bytes.
std::map<std::string, std::string> contenu()
{
    std::map<std::string, std::string> fichiers;
    for (const auto& e : fs::directory_iterator("."))
        fichiers[e.path().filename().string()] = e.is_regular_file() ? lit_fichier(e.path().string()) : "(autre)";
    return fichiers;
}

// The named pipe `tube` in place of a file: tessara blocks opening it until
// the test opens the other end.
void fait_tube(const std::string& tube)
{
    fs::remove(tube);
    ASSERT_EQ(::mkfifo(tube.c_str(), 0644), 0);
}

// Writes to a pipe whose reader may be gone do not end the test.
class Signaux : public TestDansDossier {
protected:
    void SetUp() override
    {
        TestDansDossier::SetUp();
        avant_ = std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override
    {
        std::signal(SIGPIPE, avant_);
        TestDansDossier::TearDown();
    }

private:
    void (*avant_)(int) = nullptr;
};

} // namespace

TEST_F(Signaux, AStopAskedDuringStartUpEndsSayingNothingWasComputedAndLeavesEveryFile)
{
    const std::string texte = variante("scenario3_echange.tso", "nb_periodes_de_vie 6\ngraine 4\n");
    const std::string rien = "tessara: arret demande (signal 2) avant la premiere annee: rien n'a ete calcule; ";
    const struct Cas {
        const char* nom;
        std::vector<std::string> arguments;
        bool reprise;        // from run.chk, which a first run wrote
        bool tube;           // the request comes while run.tso is read
        std::string message; // what follows `rien` on stderr
    } cas[] = {
        {"while the parameters are read", {"run.tso"}, false, true, "fichiers laisses tels quels\n"},
        {"while a module loads", {"--scenario-module", module("arret_au_chargement"), "run.tso"}, false, false, "fichiers laisses tels quels\n"},
        {"while a checkpoint's parameters are read", {"--resume", "run.chk", "run.tso"}, true, true, "pour continuer: tessara --resume run.chk\n"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string dossier = "cas" + std::to_string(++n);
        fs::create_directory(dossier);
        fs::current_path(dossier);
        ecrit_fichier("run.tso", texte);
        ecrit_fichier("tessara.mem", "");
        if (c.reprise) {
            ASSERT_EQ(execute({TESSARA_BIN, "--checkpoint-every", "3", "run.tso"}).statut, 0);
        } else {
            ecrit_fichier("run.tsd", "earlier run\n");
            ecrit_fichier("tessara.sgn", "earlier header\n");
        }
        const std::string courbes = lit_fichier("run.tsd");
        const auto avant = contenu();
        if (c.tube)
            fait_tube("run.tso");

        const pid_t pid = lance(c.arguments, "../sortie.txt", "../erreurs.txt");
        if (c.tube) {
            // Open once tessara opens it to read: the request comes before
            // the parameters reach it.
            const int fd = ::open("run.tso", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ::kill(pid, SIGINT);
            (void)!::write(fd, texte.data(), texte.size());
            ::close(fd);
        }
        EXPECT_EQ(fin_de(pid), "exit 130");
        const std::string erreurs = lit_fichier("../erreurs.txt");
        EXPECT_EQ(erreurs, rien + c.message);
        if (c.tube) {
            fs::remove("run.tso");
            ecrit_fichier("run.tso", texte);
        }
        if (!c.reprise) {
            EXPECT_EQ(contenu(), avant);
        } else {
            // The checkpoint and the run log as they were; the run goes on
            // from there to the same files.
            EXPECT_EQ(lit_fichier("run.chk"), avant.at("run.chk"));
            EXPECT_EQ(lit_fichier("tessara.mem"), avant.at("tessara.mem"));
            EXPECT_EQ(execute({TESSARA_BIN, "--resume", "run.chk"}).statut, 0);
            EXPECT_EQ(lit_fichier("run.tsd"), courbes);
        }
        fs::current_path("..");
    }
}

TEST_F(Signaux, AStopRequestOnceEveryYearIsComputedLeavesACompleteRunThatSaysSo)
{
    const std::string texte = variante("scenario3_echange.tso", "nb_periodes_de_vie 20\ngraine 8\n");
    fs::create_directory("entier");
    ecrit_fichier("entier/run.tso", texte);
    ecrit_fichier("entier/tessara.mem", "");
    fs::current_path("entier");
    ASSERT_EQ(execute({TESSARA_BIN, "run.tso"}).statut, 0);
    fs::current_path("..");

    const struct Cas {
        const char* nom;
        std::vector<std::string> arguments;
        std::string cles; // put first in run.tso
        bool tube;        // SIGTERM while the run log is written, at the end
    } cas[] = {
        {"while its files are completed", {"run.tso"}, "", true},
        {"during its last year", {"--scenario-module", module("signaux"), "run.tso"}, "scenario 160\n", false},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string dossier = "cas" + std::to_string(++n);
        fs::create_directory(dossier);
        fs::current_path(dossier);
        ecrit_fichier("run.tso", c.cles + texte);
        ecrit_fichier("tessara.mem", "");
        if (c.tube)
            fait_tube("tessara.sgn");

        const pid_t pid = lance(c.arguments, "../sortie.txt", "../erreurs.txt");
        int tube = -1;
        if (c.tube) {
            // tessara waits to open it for its header until it has a reader:
            // the years are computed, the files not complete. The stop is
            // asked while it waits there, then the pipe is opened (the
            // handler runs before the program goes on past the opening).
            // Held open until the end, so that the program's later opening
            // of it does not wait.
            ASSERT_TRUE(attend_un_lecteur(pid)) << lit_fichier("../erreurs.txt");
            ::kill(pid, SIGTERM);
            tube = ::open("tessara.sgn", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(tube, 0);
        }
        EXPECT_EQ(fin_de(pid), "exit 0");
        if (tube >= 0)
            ::close(tube);
        EXPECT_EQ(lit_fichier("../sortie.txt").find("tessara: 20 annees, fin: limite des annees"),
                  lit_fichier("../sortie.txt").find('\n') + 1)
            << lit_fichier("../sortie.txt");
        EXPECT_EQ(lit_fichier("../erreurs.txt"), "tessara: arret demande (signal 15) une fois toutes les annees "
                                                 "calculees: le run est complet, fichiers complets\n");
        EXPECT_FALSE(existe("run.chk"));
        const auto journal = lignes(lit_fichier("tessara.mem"));
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(champs(journal[0])[9], "20");
        EXPECT_EQ(lignes(lit_fichier("tessara.sgn")).size(), 1u);
        const auto courbes = lignes(lit_fichier("run.tsd"));
        ASSERT_EQ(courbes.size(), 21u);
        EXPECT_EQ(champs(courbes.back())[0], "20");
        if (c.cles.empty()) {
            EXPECT_EQ(lit_fichier("run.tsd"), lit_fichier("../entier/run.tsd"));
            EXPECT_EQ(sans_heure(lit_fichier("tessara.mem")), sans_heure(lit_fichier("../entier/tessara.mem")));
        }
        fs::current_path("..");
    }
}

TEST_F(Signaux, AResumeFromACheckpointOlderThanItsCurveFileSaysWhichYearItGoesBackTo)
{
    // The first 10 years with their checkpoint; the run taken on to 30.
    const std::string texte = "graine 6\n" + lit_fichier(fs::path(TESSARA_EXAMPLES) / "scenario3_echange.tso");
    ecrit_fichier("run.tso", "nb_periodes_de_vie 10\n" + texte);
    ecrit_fichier("long.tso", "nb_periodes_de_vie 30\n" + texte);
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(execute({TESSARA_BIN, "--checkpoint-every", "100", "run.tso"}).statut, 0);
    const std::string dix = lit_fichier("run.chk");
    const std::string courbes_dix = lit_fichier("run.tsd");

    const struct {
        const char* nom;
        std::function<void()> avant; // the files before the resume
        std::string message;         // on stderr
    } cas[] = {
        {"from the year its curve file ends with", [&] { ecrit_fichier("run.tsd", courbes_dix); }, ""},
        {"from an older checkpoint",
         [&] {
             ASSERT_EQ(execute({TESSARA_BIN, "--resume", "run.chk", "long.tso"}).statut, 0);
             ASSERT_EQ(champs(lignes(lit_fichier("run.tsd")).back())[0], "30");
         },
         "tessara: 'run.chk' ramene le run a l'annee 10 : 'run.tsd' allait jusqu'a l'annee 30; ses lignes d'apres "
         "sont retirees, les annees suivantes calculees a nouveau\n"},
    };
    std::string trente;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ecrit_fichier("run.chk", dix);
        c.avant();
        ecrit_fichier("run.chk", dix);
        const Resultat r = execute({TESSARA_BIN, "--resume", "run.chk", "long.tso"});
        EXPECT_EQ(r.statut, 0);
        EXPECT_EQ(r.erreurs, c.message);
        // The same 30 years either way.
        if (trente.empty())
            trente = lit_fichier("run.tsd");
        EXPECT_EQ(lit_fichier("run.tsd"), trente);
    }
    EXPECT_EQ(lignes(trente).size(), 31u);
}

TEST_F(Signaux, ExchangeRoundsCostNothingWhereTheScenarioMakesNoOffer)
{
    // A year of these would loop 2^31 times per group over an exchange that
    // does nothing; their files are those of a run without rounds.
    for (const char* exemple :
         {"optimiseur_bits.tso", "optimiseur_bosses.tso", "scenario5_barbe_verte.tso", "scenario6_favorable.tso"}) {
        SCOPED_TRACE(exemple);
        for (const char* tours : {"0", "2147483647"}) {
            fs::create_directory(tours);
            ecrit_fichier(std::string(tours) + "/run.tso",
                          variante(exemple, "nb_periodes_de_vie 10\ngraine 3\nnb_interactions " + std::string(tours) +
                                                "\n"));
            fs::current_path(tours);
            const Resultat r = execute({TESSARA_BIN, "run.tso"}, {}, 60);
            fs::current_path("..");
            ASSERT_EQ(r.statut, 0) << r.erreurs;
        }
        EXPECT_EQ(lit_fichier("2147483647/run.tsd"), lit_fichier("0/run.tsd"));
        fs::remove_all("0");
        fs::remove_all("2147483647");
    }
}
