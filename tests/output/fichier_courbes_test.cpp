// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/fichier_courbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "output/journal.h"
#include "base/erreur.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace {

// Follows the lines of a curve file from memory to disk: stocke adds values to the current line,
// fin_annee closes it and advances the count, and lines leave memory when a batch is full, on
// vide, on destruction or on a fatal error. The tests read the file back after these steps to see
// which lines arrived, and that none came twice. They also cover the three ways to start: emptying
// the file at once, leaving it until the run computes, or resuming it at a given size.
class Stockage_ : public TestDansDossier {
protected:
    void SetUp() override
    {
        TestDansDossier::SetUp();
    }
};

// Lines "y\t10y\t-y" for year counts debut to fin - 1.
std::string lignes_attendues(int debut, int fin)
{
    std::string t;
    for (int y = debut; y < fin; ++y)
        t += std::to_string(y) + "\t" + std::to_string(10 * y) + "\t" + std::to_string(-y) + "\n";
    return t;
}

// Plays n years whose lines match lignes_attendues. The count is read before fin_annee advances
// it, so a second call goes on where the first stopped: 255 years and then one more end with year
// 255.
void annees(Stockage& s, int n)
{
    for (int i = 0; i < n; ++i) {
        int y = s.compte();
        s.stocke(10 * y);
        s.stocke(-y);
        s.fin_annee();
    }
}

} // namespace

TEST_F(Stockage_, LinesHoldTheYearCountThenTheValuesOfDueYears)
{
    ecrit_fichier("run.tsd", "old content\n");
    {
        Stockage s("run.tsd");
        EXPECT_EQ(lit_fichier("run.tsd"), ""); // emptied at once
        EXPECT_EQ(s.ouvert(), 0);
        // With period 2, the counts 0, 2 and 4 of the five years are due. The values stored in
        // years 1 and 3 are accepted but leave no line.
        s.regle_periode(2);
        annees(s, 5);
        // The year count is a column too: 1 + 2 values make 3.
        EXPECT_EQ(s.largeur(), 3);
    }
    // Three lines are far from a full batch, so it is the destructor at the end of the block that
    // wrote them.
    EXPECT_EQ(lit_fichier("run.tsd"), "0\t0\t0\n2\t20\t-2\n4\t40\t-4\n");
}

TEST_F(Stockage_, YearCountAloneAndPeriodZero)
{
    {
        Stockage s("seul.tsd");
        for (int i = 0; i < 3; ++i)
            s.fin_annee();
    }
    EXPECT_EQ(lit_fichier("seul.tsd"), "0\n1\n2\n");
    {
        Stockage s("jamais.tsd");
        s.regle_periode(0);
        annees(s, 4);
        // The count advances even in years that are not due. The width stays 0 because no line was
        // recorded to set it.
        EXPECT_EQ(s.compte(), 4);
        EXPECT_EQ(s.largeur(), 0);
    }
    EXPECT_EQ(lit_fichier("jamais.tsd"), "");
}

TEST_F(Stockage_, LinesAreWrittenByBatchesOf256WhenTheLastOneCloses)
{
    Stockage s("lot.tsd");
    // One line short of a batch, so nothing may reach the file yet.
    annees(s, 255);
    EXPECT_EQ(lit_fichier("lot.tsd"), "");
    s.stocke(2550);
    s.stocke(-255);
    EXPECT_EQ(lit_fichier("lot.tsd"), "");
    // The values of the 256th line are already in, but only closing it completes the batch and
    // sends years 0 to 255 to the file.
    s.fin_annee();
    EXPECT_EQ(lit_fichier("lot.tsd"), lignes_attendues(0, 256));
    EXPECT_EQ(s.lignes_ecrites(), 256);
    annees(s, 1);
    EXPECT_EQ(lit_fichier("lot.tsd"), lignes_attendues(0, 256));
    // The number of lines in memory started again from 0 after the batch, and year 256 waits there
    // alone until vide.
    EXPECT_EQ(s.nb_lignes(), 1);
    s.vide();
    EXPECT_EQ(lit_fichier("lot.tsd"), lignes_attendues(0, 257));
}

TEST_F(Stockage_, MalformedLinesAreFatal)
{
    // A 14th value in one line.
    EXPECT_FATAL(
        {
            Stockage s("a.tsd");
            for (int i = 0; i < 14; ++i)
                s.stocke(i);
        },
        "Depassement stockage");
    // A line whose width differs from the first one.
    EXPECT_FATAL(
        {
            Stockage s("b.tsd");
            s.stocke(1);
            s.fin_annee();
            s.stocke(1);
            s.stocke(2);
            s.fin_annee();
        },
        "Stockage desequilibre");
    // 13 values are stored, but such a line cannot be written.
    EXPECT_FATAL(
        {
            Stockage s("c.tsd");
            for (int i = 0; i < 13; ++i)
                s.stocke(i);
            s.fin_annee();
            s.vide();
        },
        "erreur stockage");
    // The year count takes a column of its own, so 13 values make a line of 14. The file exists,
    // but nothing was put in it.
    EXPECT_EQ(lit_fichier("c.tsd"), "");
    EXPECT_FATAL(Stockage("absent/d.tsd"), "creation fichier de sauvegarde");
}

TEST_F(Stockage_, AFatalErrorStillWritesEveryWholeRecordedLineOnce)
{
    // 256 lines already written, 44 in memory and a line begun.
    EXPECT_FATAL(
        {
            Stockage s("sauve.tsd");
            annees(s, 300);
            s.stocke(1);
            erreur("arret");
        },
        "arret");
    // Year 300, begun with a single value, must not appear, and the rescue must add only years 256
    // to 299 after the batch already written.
    EXPECT_EQ(lit_fichier("sauve.tsd"), lignes_attendues(0, 300));

    // The lines already in the file are kept; the unequal line is not written.
    EXPECT_FATAL(
        {
            Stockage s("inegal.tsd");
            annees(s, 3);
            s.stocke(1);
            s.fin_annee();
        },
        "Stockage desequilibre");
    // The fourth line has two columns where the first has three, so the rescue keeps years 0 to 2
    // only.
    EXPECT_EQ(lit_fichier("inegal.tsd"), lignes_attendues(0, 3));

    // Struck while the file is open: the lines go once into that file and
    // reopening it is not attempted.
    EXPECT_FATAL(
        {
            Stockage s("ouvert.tsd");
            annees(s, 4);
            s.rouvre();
            erreur("arret");
        },
        "arret");
    EXPECT_EQ(lit_fichier("ouvert.tsd"), lignes_attendues(0, 4));

    // Lines of 14 columns are never written, not even then.
    EXPECT_FATAL(
        {
            Stockage s("large.tsd");
            for (int i = 0; i < 13; ++i)
                s.stocke(i);
            s.fin_annee();
            erreur("arret");
        },
        "arret");
    EXPECT_EQ(lit_fichier("large.tsd"), "");
}

TEST_F(Stockage_, TheRescueEndsWithTheCurveFile)
{
    // Once destroyed, a curve file is complete and a later error adds nothing.
    EXPECT_FATAL(
        {
            {
                Stockage s("fini.tsd");
                annees(s, 2);
            }
            ecrit_fichier("fini.tsd", "");
            erreur("arret");
        },
        "arret");
    // The file was emptied by hand after the destructor ran, so years 0 and 1 would show up here
    // if the rescue still knew the destroyed object.
    EXPECT_EQ(lit_fichier("fini.tsd"), "");
}

TEST_F(Stockage_, AFileLeftForTheFirstYearKeepsAnEarlierRunsLinesUntilTheRunComputes)
{
    // What the run does once its curve file is made; what the file then holds.
    const struct Cas {
        const char* nom;
        std::function<void(Stockage&)> ensuite;
        // Tells whether ensuite ends in erreur, which needs EXPECT_FATAL around the whole run.
        bool fatal;
        std::string attendu; // "earlier" for the earlier run's file, kept
    } cas[] = {
        {"stopped before it computed", [](Stockage& s) { s.abandonne(); }, false, "earlier"},
        {"its first year begun", [](Stockage& s) { s.commence(); }, false, ""},
        {"lines ended without a first year", [](Stockage& s) { annees(s, 3); }, false, lignes_attendues(0, 3)},
        {"a batch written", [](Stockage& s) { annees(s, 300); }, false, lignes_attendues(0, 300)},
        {"a fatal error with lines recorded",
         [](Stockage& s) {
             // Two recorded lines are enough to give up the earlier content, although commence was
             // not called and no batch was full.
             annees(s, 2);
             erreur("arret");
         },
         true, lignes_attendues(0, 2)},
        {"a fatal error before any line",
         [](Stockage&) { erreur("arret"); }, true, "earlier"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case runs with and without an earlier file: one that was absent must not appear
        // merely because the object was made.
        for (const bool existait : {true, false}) {
            std::remove("run.tsd");
            if (existait)
                ecrit_fichier("run.tsd", "earlier\n");
            // The object lives inside this lambda, so in the cases that are not fatal its
            // destructor has run before the file is read below.
            auto fait = [&] {
                Stockage s("run.tsd", nullptr, Stockage::Depart::vide_au_debut);
                EXPECT_EQ(existe("run.tsd"), existait); // as it was
                // Nor is anything left of the check that it can be written.
                for (const auto& e : std::filesystem::directory_iterator("."))
                    EXPECT_EQ(e.path().filename().string().rfind("run.tsd.", 0), std::string::npos) << e.path();
                if (existait) {
                    EXPECT_EQ(lit_fichier("run.tsd"), "earlier\n");
                }
                c.ensuite(s);
            };
            if (c.fatal)
                EXPECT_FATAL(fait(), "arret");
            else
                fait();
            // A marker, not the expected text: it means the old line where there was a file, and
            // still no file where there was none.
            if (c.attendu == "earlier") {
                EXPECT_EQ(existe("run.tsd"), existait);
                if (existait) {
                    EXPECT_EQ(lit_fichier("run.tsd"), "earlier\n");
                }
            } else {
                EXPECT_EQ(lit_fichier("run.tsd"), c.attendu);
            }
        }
    }
    // A file that could not be written is refused at once, as its creation is.
    EXPECT_FATAL(Stockage("absent/d.tsd", nullptr, Stockage::Depart::vide_au_debut), "creation fichier de sauvegarde");
    std::filesystem::create_directory("dossier.tsd");
    EXPECT_FATAL(Stockage("dossier.tsd", nullptr, Stockage::Depart::vide_au_debut), "creation fichier de sauvegarde");
    // The link itself exists in a writable directory, but its target lies in a missing one, so
    // looking at the name alone would not reveal the failure.
    std::filesystem::create_symlink("absent/cible.tsd", "lien.tsd");
    EXPECT_FATAL(Stockage("lien.tsd", nullptr, Stockage::Depart::vide_au_debut), "creation fichier de sauvegarde");
}

// The year reported is that of the last whole line removed, not the first: years 0 to 4 cut back
// to three lines lose 3 and 4, and the answer is 4. An unfinished end is passed over, so with
// "12\t1" after years 0 to 2 the answer is 2.
TEST_F(Stockage_, AResumedFileSaysTheLastYearItCutOff)
{
    const struct {
        std::string texte;
        // Size in bytes to cut back to, taken from the expected lines so that it falls just after
        // a newline.
        long long taille;
        int annee; // -1: nothing cut
    } cas[] = {
        {lignes_attendues(0, 5), static_cast<long long>(lignes_attendues(0, 5).size()), -1},
        {lignes_attendues(0, 5), static_cast<long long>(lignes_attendues(0, 3).size()), 4},
        {lignes_attendues(0, 300), static_cast<long long>(lignes_attendues(0, 10).size()), 299},
        {lignes_attendues(0, 3) + "12\t1", static_cast<long long>(lignes_attendues(0, 1).size()), 2},
        {"", 0, -1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.taille);
        ecrit_fichier("r.tsd", c.texte);
        // Opening to resume must leave the text in place, since the years to be cut are still
        // needed by reprend_a.
        Stockage s("r.tsd", nullptr, Stockage::Depart::reprise);
        s.reprend_a(c.taille);
        EXPECT_EQ(s.annee_retiree(), c.annee);
        EXPECT_EQ(lit_fichier("r.tsd"), c.texte.substr(0, static_cast<std::size_t>(c.taille)));
        s.abandonne();
    }
}
