// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ecriture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "output/fichier_periodique.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

using Ecriture = TestDansDossier;

// /dev/full accepts opening and refuses every write: a full disk at hand.
TEST_F(Ecriture, AFullDeviceIsAFatalErrorNamingTheFileAndTheReason)
{
    // The reason is the system's text for ENOSPC, so the error number has to reach the message
    // unchanged by later calls.
    const std::string attendu = "'/dev/full': No space left on device";
    EXPECT_FATAL_DETAIL(
        {
            Sauvegarde s;
            s.cree("/dev/full");
            s.ecrit_texte("0\t5\n");
            s.ferme();
        },
        MESSAGE_ECRITURE, attendu);
    // Five bytes fit in the stdio buffer, so fputs succeeds and the refusal shows only when the
    // stream is flushed; ferme_verifie has to notice it then.
    EXPECT_FATAL_DETAIL(
        {
            std::FILE* f = std::fopen("/dev/full", "w");
            std::fputs("1 2;\n", f);
            ferme_verifie(f, "/dev/full");
        },
        MESSAGE_ECRITURE, attendu);
    // Here the error number comes back as the result, and the program goes on.
    EXPECT_EQ(ajoute_d_un_bloc("/dev/full", "une ligne\n"), ENOSPC);
}

TEST_F(Ecriture, CutsBackToTheLastWholeLine)
{
    // Long enough that a backward search by blocks of a few kilobytes meets no newline in the last
    // one and must go on towards the start.
    const std::string long_sans_fin(10000, 'x');
    struct Cas {
        std::string avant, apres;
    } cas[] = {
        {"0\t1\n1\t2\n2\t", "0\t1\n1\t2\n"},
        {"0\t1\n", "0\t1\n"},
        {"sans fin", ""},
        {"", ""},
        {"a\n" + long_sans_fin, "a\n"},
    };
    for (const Cas& c : cas) {
        ecrit_fichier("f.tsd", c.avant);
        coupe_a_la_derniere_ligne("f.tsd");
        EXPECT_EQ(lit_fichier("f.tsd"), c.apres) << c.avant.substr(0, 20);
    }
}

TEST_F(Ecriture, WholeBlocksAppendedAndFilesReplacedThroughARename)
{
    EXPECT_EQ(ajoute_d_un_bloc("journal", "a\tb\n"), 0);
    EXPECT_EQ(ajoute_d_un_bloc("journal", "c\td\n"), 0);
    EXPECT_EQ(lit_fichier("journal"), "a\tb\nc\td\n");
    // A missing directory gives -1 where the full device gave ENOSPC, so a caller can tell the two
    // failures apart.
    EXPECT_EQ(ajoute_d_un_bloc("absent/journal", "x\n"), -1);

    ecrit_fichier("entete", "ancien\n");
    EXPECT_EQ(remplace_d_un_bloc("entete", "nouveau\n"), 0);
    EXPECT_EQ(lit_fichier("entete"), "nouveau\n");
    // A target that cannot be replaced stays as it was, and nothing is left beside it.
    std::filesystem::create_directory("dossier");
    // rename() refuses to put a regular file over a directory, which makes the replacement fail.
    ecrit_fichier("dossier/x", "");
    EXPECT_NE(remplace_d_un_bloc("dossier", "texte\n"), 0);
    EXPECT_TRUE(std::filesystem::is_directory("dossier"));
    int restes = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        restes += e.path().extension() == ".tmp";
    EXPECT_EQ(restes, 0);
    EXPECT_TRUE(ouvrable_en_ecriture("entete"));
    EXPECT_FALSE(ouvrable_en_ecriture("dossier"));
}

TEST_F(Ecriture, AFileThatCannotBeCreatedIsNamedWithItsCauseOnStderr)
{
    auto cree = [] {
        Sauvegarde s;
        s.cree("absent/run.tsd");
    };
    // EXPECT_EXIT runs cree() in a child process, so the exit does not stop the test. The pattern
    // is sought in the child's stderr; the general message goes to tessara.err, read back below.
    EXPECT_EXIT(cree(), ::testing::ExitedWithCode(1), "fichier 'absent/run.tsd' : No such file or directory");
    EXPECT_EQ(lit_fichier("tessara.err"), "creation fichier de sauvegarde\n\n");
}
