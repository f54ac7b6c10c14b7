// SPDX-License-Identifier: GPL-3.0-or-later
// The real `tessara` binary, run headless in a fresh directory per test.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "processus.h"
#include "output/lien_fenetre.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

// Starts the binary as a separate process; tests then judge its exit status, its captured output
// and the files it leaves. File names are relative, so a test and the run it starts share the
// working directory.
class Tessara : public TestDansDossier {
protected:
    // The binary's path goes first in the argument list, so `arguments` holds just what a user
    // would type after the program name.
    Resultat tessara(const std::vector<std::string>& arguments, const Environnement& env = {})
    {
        std::vector<std::string> tout = {TESSARA_BIN};
        tout.insert(tout.end(), arguments.begin(), arguments.end());
        return execute(tout, env);
    }

    // An example with some keys replaced, written as NAME.tso.
    void variante(const std::string& exemple, const std::string& nom, const std::map<std::string, std::string>& cles)
    {
        // A key already in the text has its value replaced; one that is absent is appended on a
        // line of its own. The leading newline there keeps it apart from a last line that lacks
        // its line end.
        std::string texte = lit_fichier(fs::path(TESSARA_EXAMPLES) / exemple);
        for (const auto& [cle, valeur] : cles) {
            // Anchoring at the start of a line and requiring a space after the key keeps a longer
            // key sharing the same prefix or ending from matching. `$1` puts back the newline that
            // the match consumed. The key enters the pattern unescaped, so it must hold no regex
            // metacharacter.
            std::regex ligne("(^|\n)" + cle + " [^\n]*");
            if (std::regex_search(texte, ligne))
                texte = std::regex_replace(texte, ligne, "$1" + cle + " " + valeur);
            else
                texte += "\n" + cle + " " + valeur + "\n";
        }
        ecrit_fichier(nom + ".tso", texte);
    }

    // Cells stay strings, so tests compare numbers as written and convert them where they need
    // arithmetic.
    static std::vector<std::vector<std::string>> table(const std::string& fichier)
    {
        std::vector<std::vector<std::string>> t;
        for (const auto& l : lignes(lit_fichier(fichier)))
            t.push_back(champs(l));
        return t;
    }
};

std::vector<std::string> exemples()
{
    std::vector<std::string> noms;
    for (const auto& e : fs::directory_iterator(TESSARA_EXAMPLES))
        if (e.path().extension() == ".tso")
            noms.push_back(e.path().filename().string());
    // Directory iteration has no specified order; sorting makes the examples run in the same
    // sequence everywhere.
    std::sort(noms.begin(), noms.end());
    return noms;
}

} // namespace

TEST_F(Tessara, EveryExampleRunsHeadlessToItsEnd)
{
    auto noms = exemples();
    // Update this count when an example is added or removed. It also stops the loop below from
    // passing on an empty directory.
    ASSERT_EQ(noms.size(), 8u);
    for (const auto& nom : noms) {
        SCOPED_TRACE(nom);
        copie_exemple(nom);
        // The run log is opt-in: a run appends its line when this file already exists, even empty,
        // and otherwise skips the log.
        ecrit_fichier("tessara.mem", "");
        Resultat r = tessara({nom});
        EXPECT_EQ(r.statut, 0);
        // `regex_match` must cover the whole output, so any extra line printed fails here.
        EXPECT_TRUE(std::regex_match(r.sortie, std::regex("graine [0-9]+\ntessara: [0-9]+ annees, fin: [^\n]+\n")))
            << r.sortie;
        EXPECT_FALSE(existe("tessara.err")) << lit_fichier("tessara.err");
        std::string base = nom.substr(0, nom.find('.'));
        auto courbes = table(base + ".tsd");
        std::string texte = lit_fichier(nom);
        std::smatch annees;
        // The pattern needs a newline before the key, so an example cannot have it on its very
        // first line.
        ASSERT_TRUE(std::regex_search(texte, annees, std::regex("\nnb_periodes_de_vie ([0-9]+)")));
        // N computed years give N + 1 summaries, numbered 0 to N.
        int n = std::stoi(annees[1]);
        // This holds when an example saves each year and lasts to its limit; an early extinction
        // or a longer save period would give fewer rows.
        ASSERT_EQ(courbes.size(), static_cast<std::size_t>(n + 1));
        EXPECT_EQ(courbes.front().front(), "0");
        EXPECT_EQ(courbes.back().front(), std::to_string(n));
        auto journal = table("tessara.mem");
        auto entete = table("tessara.sgn");
        ASSERT_EQ(journal.size(), 1u);
        // `tessara.sgn` stays in place from one example to the next, so a run has to replace the
        // header rather than add to it.
        ASSERT_EQ(entete.size(), 1u);
        EXPECT_EQ(journal[0].size(), entete[0].size());
        // The curve file's first column is the year, which is not counted among the recorded ones.
        // Five curve columns give 27 + 15 + 4 = 46 names.
        EXPECT_EQ(entete[0].size(), 27u + 15u + courbes[0].size() - 1);
        fs::remove("tessara.mem");
    }
}

TEST_F(Tessara, CurveFileLinesAndColumnsForAKnownRun)
{
    // Twenty years saved every 5 give the rows 0, 5, 10, 15 and 20, hence five lines.
    variante("optimiseur_bits.tso", "run", {{"nb_periodes_de_vie", "20"}, {"sauve_periode", "5"}});
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(tessara({"run.tso"}).statut, 0);
    auto courbes = table("run.tsd");
    ASSERT_EQ(courbes.size(), 5u);
    for (std::size_t i = 0; i < courbes.size(); ++i) {
        // year count, best score, mean score, bumps, reversals
        ASSERT_EQ(courbes[i].size(), 5u);
        EXPECT_EQ(courbes[i][0], std::to_string(5 * i));
    }
    // Read raw, because splitting into fields would hide which separator was written and whether
    // the last line is ended.
    std::string brut = lit_fichier("run.tsd");
    EXPECT_EQ(brut.back(), '\n');
    EXPECT_EQ(brut.find(' '), std::string::npos);
}

TEST_F(Tessara, RunLogGainsOneWholeLinePerRunUnderOneHeader)
{
    variante("scenario6_favorable.tso", "run", {{"nb_periodes_de_vie", "10"}});
    ecrit_fichier("tessara.mem", "");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(tessara({"run"}).statut, 0);
    auto journal = table("tessara.mem");
    auto entete = table("tessara.sgn");
    ASSERT_EQ(journal.size(), 3u);
    ASSERT_EQ(entete.size(), 1u);
    // 27 named columns, p1..p15, then m1..m3 for the three recorded columns.
    ASSERT_EQ(entete[0].size(), 45u);
    EXPECT_EQ(entete[0][0], "time");
    EXPECT_EQ(entete[0][9], "annee");
    EXPECT_EQ(entete[0][27], "p1");
    EXPECT_EQ(entete[0][44], "m3");
    for (const auto& ligne : journal) {
        EXPECT_EQ(ligne.size(), entete[0].size());
        // Column 9 is `annee`, the years computed, here equal to the limit set above.
        EXPECT_EQ(ligne[9], "10");
        EXPECT_EQ(ligne[18], "2"); // simulation
    }
}

TEST_F(Tessara, WithoutTessaraMemTheRunSucceedsWithANoticeAndNoLog)
{
    // A directory nobody prepared: the run completes and says the log was skipped.
    variante("optimiseur_bits.tso", "run", {{"nb_periodes_de_vie", "30"}});
    Resultat r = tessara({"run.tso"});
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(r.erreurs.find("journal non ecrit"), std::string::npos) << r.erreurs;
    EXPECT_NE(r.erreurs.find("touch tessara.mem"), std::string::npos) << r.erreurs;
    EXPECT_EQ(lignes(lit_fichier("run.tsd")).size(), 31u);
    EXPECT_NE(r.sortie.find("pas de journal"), std::string::npos) << r.sortie;
    for (const char* absent : {"tessara.mem", "tessara.sgn", "tessara.err"})
        EXPECT_FALSE(existe(absent)) << absent;

    // A run log that exists but cannot be opened is still a failure.
    fs::create_directory("tessara.mem");
    // The log's name now belongs to a directory, which cannot be opened as a file whatever the
    // user's permissions.
    r = tessara({"run.tso"});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(lit_fichier("tessara.err"), std::string("\nfichier 'tessara.mem' impossible \x85 ouvrir\n\n"));
    EXPECT_EQ(lignes(lit_fichier("run.tsd")).size(), 31u);
}

TEST_F(Tessara, AHeadlessRunEndsWithOneSummaryLine)
{
    struct Cas {
        std::map<std::string, std::string> cles;
        bool journal;
        std::string attendu;
    };
    // With a period of -5, twelve years give pictures at years 0, 5 and 10, hence "3 images"; a
    // period of 0 gives none.
    const Cas cas[] = {
        {{{"nb_periodes_de_vie", "12"}, {"photo_periode", "-5"}},
         true,
         "tessara: 12 annees, fin: limite des annees; ecrit: run.tsd, journal tessara.mem, 3 images\n"},
        {{{"nb_periodes_de_vie", "12"}, {"photo_periode", "0"}},
         false,
         "tessara: 12 annees, fin: limite des annees; ecrit: run.tsd, pas de journal, 0 image\n"},
        // Everyone dies of age in the first year, nobody old enough to breed.
        {{{"nb_periodes_de_vie", "12"}, {"photo_periode", "0"}, {"age_max", "1"}, {"age_reproduction", "5"}},
         false,
         "tessara: 2 annees, fin: population eteinte; ecrit: run.tsd, pas de journal, 0 image\n"},
    };
    for (const Cas& c : cas) {
        // The log left by an earlier case would otherwise turn the expected "pas de journal" into
        // a journal entry.
        fs::remove("tessara.mem");
        if (c.journal)
            ecrit_fichier("tessara.mem", "");
        variante("optimiseur_bits.tso", "run", c.cles);
        Resultat r = tessara({"run"});
        ASSERT_EQ(r.statut, 0);
        // Skips the first output line, which carries the seed, and compares the rest exactly.
        EXPECT_EQ(r.sortie.substr(r.sortie.find('\n') + 1), c.attendu);
    }
}

TEST_F(Tessara, NumberedGenomePicturesWithANegativePeriod)
{
    variante("optimiseur_bits.tso", "run", {{"nb_periodes_de_vie", "10"}, {"photo_periode", "-5"}});
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(tessara({"run"}).statut, 0);
    for (const char* nom : {"genome_0.bmp", "genome_5.bmp", "genome_10.bmp"}) {
        SCOPED_TRACE(nom);
        std::string bmp = lit_fichier(nom);
        // 1078 bytes is a 14-byte file header, a 40-byte info header and a palette of 256
        // four-byte entries. Stopping here on a shorter file also keeps the header reads below
        // within bounds.
        ASSERT_GT(bmp.size(), 1078u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        // Reads a little-endian 32-bit field. Without the casts to unsigned char, a byte of 0x80
        // or more could be sign-extended and spoil the other bits.
        auto mot = [&](int i) {
            return static_cast<unsigned char>(bmp[i]) | static_cast<unsigned char>(bmp[i + 1]) << 8 |
                   static_cast<unsigned char>(bmp[i + 2]) << 16 | static_cast<unsigned char>(bmp[i + 3]) << 24;
        };
        // In a BMP header the width is at offset 18, the file size at 2 and the height at 22. Rows
        // are padded to a multiple of 4 bytes, and 100 already is one.
        EXPECT_EQ(mot(18), 100u); // 100-bit genomes, rows of 100 bytes
        EXPECT_EQ(mot(2), bmp.size());
        EXPECT_EQ(bmp.size(), 1078u + 100u * mot(22));
    }
    EXPECT_FALSE(existe("genome_1.bmp"));
    EXPECT_TRUE(existe("alliance.gaj"));
}

TEST_F(Tessara, PatronageWritesTheAllianceFile)
{
    variante("scenario7_parrainage.tso", "run", {{"nb_periodes_de_vie", "6"}, {"photo_periode", "3"}});
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(tessara({"run"}).statut, 0);
    auto l = lignes(lit_fichier("alliance.gaj"));
    ASSERT_GE(l.size(), 2u);
    EXPECT_TRUE(std::regex_match(l[0], std::regex("[0-9]+ +"))) << l[0];
    // A set, because an individual may appear in several pairs: "1 2;" and "2 3;" make three
    // individuals, not four.
    std::set<std::string> numeros;
    for (std::size_t i = 1; i < l.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l[i], m, std::regex("([0-9]+) ([0-9]+);"))) << l[i];
        // Nobody is allied with themselves.
        EXPECT_NE(m[1], m[2]);
        numeros.insert(m[1]);
        numeros.insert(m[2]);
    }
    // The header counts the individuals that received an alliance number.
    EXPECT_EQ(std::stoul(l[0]), numeros.size());
}

TEST_F(Tessara, TheBitCountOptimiserReachesItsOptimum)
{
    copie_exemple("optimiseur_bits.tso");
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(tessara({"optimiseur_bits.tso"}).statut, 0);
    auto courbes = table("optimiseur_bits.tsd");
    // A first best score under 80 shows that the final 100 was reached by the run and not given at
    // the start.
    EXPECT_LT(std::stoi(courbes.front()[1]), 80);
    EXPECT_EQ(courbes.back()[1], "100");
}

TEST_F(Tessara, SameSeedSameRunAndUnseededRunsDiffer)
{
    variante("scenario3_echange.tso", "a", {{"nb_periodes_de_vie", "40"}});
    variante("scenario3_echange.tso", "b", {{"nb_periodes_de_vie", "40"}});
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(tessara({"a"}).statut, 0);
    ASSERT_EQ(tessara({"b"}).statut, 0);
    EXPECT_EQ(lit_fichier("a.tsd"), lit_fichier("b.tsd"));
    // Two empty curve files would also compare equal.
    EXPECT_FALSE(lit_fichier("a.tsd").empty());

    std::string sans = lit_fichier("a.tso");
    // Removes the seed line, leaving one newline so that the neighbouring lines do not join. The
    // seed must not be on the first line, since the pattern starts with a newline.
    sans = std::regex_replace(sans, std::regex("\ngraine [^\n]*"), "\n");
    ecrit_fichier("c.tso", sans);
    ecrit_fichier("d.tso", sans);
    Resultat c = tessara({"c"}), d = tessara({"d"});
    EXPECT_NE(c.sortie, d.sortie); // runs started together still get their own seeds
    EXPECT_NE(lit_fichier("c.tsd"), lit_fichier("d.tsd"));

    // The printed seed replays the run.
    std::string graine = c.sortie.substr(7, c.sortie.size() - 8);
    ecrit_fichier("e.tso", sans + "graine " + graine + "\n");
    ASSERT_EQ(tessara({"e"}).statut, 0);
    EXPECT_EQ(lit_fichier("e.tsd"), lit_fichier("c.tsd"));
}

TEST_F(Tessara, CommandLine)
{
    // No argument: tessara.tso.
    Resultat r = tessara({});
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(lit_fichier("tessara.err"), "erreur ouverture\ntessara.tso\n");

    // A directory in the argument is kept.
    fs::create_directory("sous");
    variante("optimiseur_bits.tso", "sous/exp1", {{"nb_periodes_de_vie", "3"}});
    ecrit_fichier("tessara.mem", "");
    // The file on disk is `sous/exp1.tso`: the name is cut at the first dot after the last slash,
    // so `.v2` is dropped while the dot of `./` does not count.
    EXPECT_EQ(tessara({"./sous/exp1.v2.tso"}).statut, 0);
    // Three years give four summaries, 0 to 3.
    EXPECT_EQ(lignes(lit_fichier("sous/exp1.tsd")).size(), 4u);
    EXPECT_FALSE(existe("/exp1.tsd"));
}

TEST_F(Tessara, WindowWithoutADisplayIsAClearErrorBeforeAnyRunFile)
{
    variante("optimiseur_bits.tso", "run", {{"niveau_affichage", "5"}});
    // Stands for an earlier result; finding it unchanged afterwards shows that the refusal came
    // before the curve file was opened.
    ecrit_fichier("run.tsd", "earlier run\n");
    // `QT_QPA_PLATFORM` goes too, since it can select a Qt platform that needs no display.
    Environnement sans_affichage{{}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}};
    Resultat r = tessara({"run"}, sans_affichage);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(lit_fichier("tessara.err"), std::string(MESSAGE_SANS_AFFICHAGE) + "\n\n");
    EXPECT_EQ(lit_fichier("run.tsd"), "earlier run\n");
}

TEST_F(Tessara, InterruptedHeadlessRunStillCompletesItsFiles)
{
    // The year limit is far out of reach, so the signal is what ends the run.
    variante("optimiseur_bits.tso", "run", {{"nb_periodes_de_vie", "100000000"}, {"taille_max_population", "2000"}});
    ecrit_fichier("tessara.mem", "");
    // Forked by hand because the test needs the pid to signal the process while it is still
    // running.
    pid_t pid = ::fork();
    // `_exit` keeps a child whose exec failed from going on as a second copy of the test program,
    // and 127 differs from the status expected below.
    if (pid == 0) {
        ::execl(TESSARA_BIN, TESSARA_BIN, "run.tso", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Let it record a few hundred lines, most of them still in memory.
    for (int i = 0; i < 200 && lit_fichier("run.tsd").size() < 5000; ++i)
        ::usleep(50000);
    ::usleep(300000);
    ::kill(pid, SIGTERM);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    // A process killed by the signal's default action would fail here; the run must catch SIGTERM
    // and exit by itself, with 128 + 15 = 143.
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 128 + SIGTERM);
    auto courbes = table("run.tsd");
    auto journal = table("tessara.mem");
    ASSERT_EQ(journal.size(), 1u);
    // Every computed year is in the curve file, the last summary included.
    EXPECT_EQ(courbes.back()[0], journal[0][9]);
    // Years are numbered from 0, so a run stopped after 812 years must hold 813 rows. A block
    // still in memory and lost at the stop would break this.
    EXPECT_EQ(courbes.size(), std::stoul(journal[0][9]) + 1);
}
