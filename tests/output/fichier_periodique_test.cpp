// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/fichier_periodique.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

using Sauvegarde_ = TestDansDossier;

// Drives Sauvegarde through its two roles: deciding from a period and a count whether a year is
// due, and writing text, integers and raw bytes to a named file. A file has to be opened by cree
// or rouvre before a write and closed by ferme before the object dies; the misuse cases break this
// order one way at a time and expect a fatal message.
TEST_F(Sauvegarde_, DueYearsFollowThePeriodAndAForcedRecordingLastsUntilClosed)
{
    struct Cas {
        int periode;
        int compte;
        int attendu;
    };
    // The sign of the period does not matter: -5 gives the same due years as 5. Count 0 is due for
    // every period here except 0, which is never due.
    const Cas cas[] = {
        {5, 0, 1},
        {5, 3, 0},
        {5, 5, 1},
        {5, 10, 1},
        {5, 11, 0},
        {-5, 0, 1},
        {-5, 4, 0},
        {-5, 5, 1},
        {-5, 10, 1},
        {0, 0, 0},
        {0, 5, 0},
        {1, 0, 1},
        {1, 7, 1},
    };
    for (const Cas& c : cas) {
        Sauvegarde s;
        s.regle_periode(c.periode);
        for (int i = 0; i < c.compte; ++i)
            s.avance_compte();
        EXPECT_EQ(s.a_faire(0), c.attendu) << "periode " << c.periode << " compte " << c.compte;
        // Forced: due whatever the period, and still due without the flag
        // until the file is closed.
        EXPECT_EQ(s.a_faire(1), 1);
        EXPECT_EQ(s.a_faire(0), 1);
        // No file was opened in this loop: ferme must accept that and still end the forced state.
        s.ferme();
        EXPECT_EQ(s.a_faire(0), c.attendu);
    }
}

TEST_F(Sauvegarde_, WritesTextIntegersBytesAndLittleEndianWords)
{
    Sauvegarde s;
    // Names are not limited in length.
    const std::string nom(90, 'n');
    s.cree(nom + ".dat");
    EXPECT_EQ(s.ouvert(), 1);
    s.ecrit_texte("a\tb ");
    s.ecrit_entier(-12);
    // Only the low byte is kept, so 0x1FF is written as FF.
    s.ecrit_octet(0x1FF);
    s.ecrit_mot32(0x01020304);
    // A negative word goes out in two's complement, low byte first: FE FF FF FF.
    s.ecrit_mot32(-2);
    s.ferme();
    EXPECT_EQ(s.ouvert(), 0);
    // The length is 4 characters of text, 3 for -12, 1 byte and two words of 4, so 16.
    EXPECT_EQ(lit_fichier(nom + ".dat"),
              std::string("a\tb -12\xFF\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 16));

    // Reopening adds at the end: the 7 lands after the 16 bytes already there.
    s.rouvre();
    s.ecrit_entier(7);
    s.ferme();
    EXPECT_EQ(lit_fichier(nom + ".dat").substr(16), "7");

    s.cree(); // keeps its name and empties the file
    s.ferme();
    EXPECT_EQ(s.nom(), nom + ".dat");
    EXPECT_EQ(lit_fichier(nom + ".dat"), "");
}

TEST_F(Sauvegarde_, WithoutAnyNameNothingIsOpened)
{
    Sauvegarde s;
    // Without a name this returns quietly and leaves the file closed, whereas rouvre in the same
    // state is fatal.
    s.cree();
    EXPECT_EQ(s.ouvert(), 0);
}

TEST_F(Sauvegarde_, MisuseOfTheFileIsFatal)
{
    struct Cas {
        const char* message;
        // Receives a new object with neither name nor file, so an action that needs an open file
        // creates it first.
        std::function<void(Sauvegarde&)> action;
    };
    const Cas cas[] = {
        {"ecriture sur fichier ferme", [](Sauvegarde& s) { s.ecrit_texte("x"); }},
        {"ecriture sur fichier ferme", [](Sauvegarde& s) { s.ecrit_entier(1); }},
        {"ecriture sur fichier sauvegarde non ouvert", [](Sauvegarde& s) { s.ecrit_octet(1); }},
        {"ecriture sur fichier sauvegarde non ouvert", [](Sauvegarde& s) { s.ecrit_mot32(1); }},
        {"ecriture sur fichier sauvegarde non ouvert",
         [](Sauvegarde& s) {
             const unsigned char ligne[2] = {1, 0};
             s.ligne_image(ligne, 2); // a row without its header
         }},
        {"creation fichier de sauvegarde deja ouvert",
         [](Sauvegarde& s) {
             s.cree("f.dat");
             s.cree("g.dat");
         }},
        {"ouverture d'un fichier de sauvegarde deja ouvert",
         [](Sauvegarde& s) {
             s.cree("f.dat");
             s.rouvre();
         }},
        {"creation fichier de sauvegarde", [](Sauvegarde& s) { s.cree("absent/f.dat"); }},
        {"reouverture fichier sauvegarde ", [](Sauvegarde& s) { s.rouvre(); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message);
        EXPECT_FATAL(
            {
                Sauvegarde s;
                c.action(s);
                s.ferme();
            },
            c.message);
    }
    // Leaving the block destroys the object with its file still open, which is fatal in itself;
    // the loop above calls ferme for that reason.
    EXPECT_FATAL(
        {
            Sauvegarde s;
            s.cree("f.dat");
        },
        "fin de programme avec fichier ouvert");
}
