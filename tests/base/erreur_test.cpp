// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/erreur.h"

#include <gtest/gtest.h>

#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "base/explications.h"

#include <filesystem>

using namespace tessara::noyau;

using Erreur = TestDansDossier;

// Checks what the fatal error routine leaves behind: its exit status, the log tessara.err, the
// text on stderr and the effects of its hooks. As erreur ends the process, it runs in the child of
// a death test, and whatever the child saw reaches the parent through files in the test's folder
// or through stderr. Hooks are registered inside the child too, so they do not leak into the
// parent. The last test calls the text functions directly, with no child.
TEST_F(Erreur, AppendsMessageAndDetailAndExitsWithOne)
{
    EXPECT_FATAL_DETAIL(erreur("erreur ouverture", "runs/x.tso"), "erreur ouverture", "runs/x.tso");
}

TEST_F(Erreur, MessageEndingWithLineEndLeavesAnEmptyLineBeforeTheDetail)
{
    EXPECT_EXIT(erreur(" 517965405\n"), ::testing::ExitedWithCode(1), "");
    // Three line ends: the message's own, the one written after the message, and the one after the
    // empty detail.
    EXPECT_EQ(lit_fichier("tessara.err"), " 517965405\n\n\n");
}

TEST_F(Erreur, NeverTruncatesTheLogOlderErrorFirst)
{
    EXPECT_EXIT(erreur("premiere", "a"), ::testing::ExitedWithCode(1), "");
    // A second child, so the first entry survives only if the log is opened for appending.
    EXPECT_EXIT(erreur("seconde", "b"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(lit_fichier("tessara.err"), "premiere\na\nseconde\nb\n");
}

TEST_F(Erreur, SetsTheFlagThenShowsTheBoxThenRunsRescueHooks)
{
    // The child writes what it saw to files, since it never returns.
    auto scenario = [] {
        enregistre_presentateur([](const std::string& m, const std::string& d, void*) {
            ecrit_fichier("boite", m + "|" + d + "|" + std::to_string(drapeau_erreur));
        });
        // Copying the log from inside the hook shows that the entry was already written and
        // readable when the hook ran.
        enregistre_sauvetage([] { ecrit_fichier("sauvetage", lit_fichier("tessara.err")); });
        int retire = enregistre_sauvetage([] { ecrit_fichier("jamais", "x"); });
        retire_sauvetage(retire);
        erreur("Depassement stockage");
    };
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(1), "");
    // Message, empty detail and flag joined by bars: the flag was already 1 when the box was
    // shown.
    EXPECT_EQ(lit_fichier("boite"), "Depassement stockage||1");
    EXPECT_EQ(lit_fichier("sauvetage"), "Depassement stockage\n\n");
    EXPECT_FALSE(existe("jamais"));
}

TEST_F(Erreur, AnErrorInsideARescueHookIsLoggedAndStillEndsTheProcess)
{
    auto scenario = [] {
        // The hook fails in its turn. The log must then hold exactly two entries: if the nested
        // error ran the hook again, more would follow.
        enregistre_sauvetage([] { erreur("reouverture fichier sauvegarde "); });
        erreur("erreur stockage");
    };
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(lit_fichier("tessara.err"), "erreur stockage\n\nreouverture fichier sauvegarde \n\n");
}

TEST_F(Erreur, UnwritableLogStillExitsWithOneAndStderrSaysSo)
{
    // A directory under the log's name makes opening it for writing fail whatever the user's
    // rights, which removing permissions would not do for root.
    std::filesystem::create_directory("tessara.err");
    EXPECT_EXIT(erreur("x"), ::testing::ExitedWithCode(1),
                "erreur fatale : x\n  \\(tessara.err n'a pas pu etre ecrit : Is a directory\\)");
}

TEST_F(Erreur, StderrShowsEveryErrorReadablyWithWhatToChange)
{
    // "tessara.err" keeps the bytes; stderr is UTF-8 text with explanations.
    struct Cas {
        // stderr_attendu is a regular expression searched for anywhere in the output, hence the
        // escaped parentheses, and the start of an explanation is enough. The cases whose message
        // begins with a space or a line end expect it gone on stderr, while the log keeps it.
        std::string message, detail, stderr_attendu;
    } cas[] = {
        // The run log's errors come when tessara.mem exists: what to check,
        // not to create it.
        {"fichier 'tessara.mem'", "impossible \x85 ouvrir",
         "erreur fatale : fichier 'tessara.mem' \\(impossible à ouvrir\\)\n  le journal des runs tessara.mem ne "
         "s'ouvre pas en écriture : vérifiez ses droits"},
        {"\nfichier 'tessara.sgn' impossible \x85 ouvrir", "",
         "erreur fatale : fichier 'tessara.sgn' impossible à ouvrir\n  tessara.sgn, qui nomme les colonnes"},
        {"fichier 'tessara.sgn'", "impossible \x85 ouvrir",
         "erreur fatale : fichier 'tessara.sgn' \\(impossible à ouvrir\\)\n  tessara.sgn, qui nomme les colonnes du "
         "journal tessara.mem, ne peut être ni créé ni remplacé : vérifiez les droits d'écriture du dossier du run"},
        {"3957105884", "", "erreur fatale : 3957105884\n  le scénario lit un paramètre libre parametreN absent"},
        {" 729813456", "", "erreur fatale : 729813456\n  contrôle interne du modèle en défaut"},
        {" 49864171564", "", "erreur fatale : 49864171564\n  mémoire épuisée"},
        {"996777I7", "", "un locusN vaut plus de 18"},
    };
    for (const Cas& c : cas) {
        // erreur appends, so the previous case's entry has to go before the whole file is
        // compared.
        std::remove("tessara.err");
        EXPECT_EXIT(erreur(c.message, c.detail), ::testing::ExitedWithCode(1), c.stderr_attendu) << c.message;
        EXPECT_EQ(lit_fichier("tessara.err"), c.message + "\n" + c.detail + "\n");
    }
}

TEST_F(Erreur, APrecisionFromTheCallerGoesToStderrOnly)
{
    auto scenario = [] {
        // Given before erreur, in the same process, since erreur does not return. The log checked
        // below shows an empty detail and no trace of this text.
        precise_erreur("fichier 'x.tsd' : Permission denied");
        erreur("creation fichier de sauvegarde");
    };
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(1),
                "creation fichier de sauvegarde\n  le fichier de sortie ne peut pas .*\n  fichier 'x.tsd' : "
                "Permission denied");
    EXPECT_EQ(lit_fichier("tessara.err"), "creation fichier de sauvegarde\n\n");
}

TEST(Explications, TextsBecomeReadableUtf8)
{
    EXPECT_EQ(en_utf8("impossible \x85 ouvrir"), "impossible \xC3\xA0 ouvrir");
    EXPECT_EQ(en_utf8("run\xC3\xA9t\xC3\xA9.tso"), "run\xC3\xA9t\xC3\xA9.tso"); // UTF-8 names pass
    // The control character, the invalid byte and the lead byte cut off from its continuation each
    // become one question mark.
    EXPECT_EQ(en_utf8(std::string("a\x01\xFF\xC3", 4)), "a???");
    // Only the first eight bytes are compared, so the rest of the explanation can be reworded.
    EXPECT_EQ(explication("Depassement stockage").substr(0, 8), "une lign");
    // A message without an explanation gives an empty text, not an error.
    EXPECT_EQ(explication("un message clair"), "");
}
