// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/fenetre_simulateur.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "display/fenetre.h"
#include "display/game_board.h"
#include "display/genomes.h"
#include "display/lcd_range.h"
#include "display/outils_fenetre.h"
#include "base/erreur.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"

using namespace tessara::noyau;

TEST(FenetreSimulateur, FixePeriodeSetsThePeriodThenTheControlMayRoundIt)
{
    // periode is the outcome expected from both the window and the link; the control's display is
    // checked against p itself. Asking for 50 leaves a period of 40 while 50 stays on display.
    struct Cas {
        int p;
        int periode; // after the control's announcement, if any
    } cas[] = {
        {25, 25}, // position 13 already: nothing announced
        {100, 100},
        {50, 40},
        {2000, 1000},
        {7, 6},
        {0, 1},
    };
    for (const Cas& c : cas) {
        // A new window per case, because the 25 row relies on the control's starting position. A
        // control left elsewhere by an earlier row could announce a rounded value.
        GameBoard fenetre;
        FenetreSimulateur lien(fenetre);
        lien.fixe_periode(c.p);
        EXPECT_EQ(fenetre.periode, c.periode) << c.p;
        EXPECT_EQ(lien.periode(), c.periode) << c.p;
        EXPECT_EQ(fenetre.reglage->valeur_affichee(), c.p) << c.p;
    }
}

TEST(FenetreSimulateur, TheDisplayLinkPlotsEveryPeriodthTickOnTheWindowsCurves)
{
    GameBoard fenetre;
    FenetreSimulateur lien(fenetre);
    Trace trace;
    trace.attache_fenetre(&lien);
    trace.fixe_periode(25, 1);
    for (int tick = 1; tick <= 60; ++tick) {
        EXPECT_EQ(trace.avance(), 25);
        trace.point_courbe(1, 3 * tick);
        trace.point_courbe(9, tick); // ignored by the window
    }
    const Courbe& c = *fenetre.courbes[1];
    // A curve starts with one point, as the untouched curves show below. Sixty ticks at a period
    // of 25 add ticks 25 and 50, so 1 + 2 = 3, with y = 3 * 25 = 75 and 3 * 50 = 150.
    ASSERT_EQ(c.nombre_points(), 3);
    EXPECT_EQ(c.point(1).x, 25);
    EXPECT_EQ(c.point(1).y, 75);
    EXPECT_EQ(c.point(2).x, 50);
    EXPECT_EQ(c.point(2).y, 150);
    for (int autre : {0, 2, 3, 4, 5, 6, 7})
        EXPECT_EQ(fenetre.courbes[autre]->nombre_points(), 1) << autre;

    // Stepping: the window's period is 1, every tick is plotted.
    fenetre.stepwise();
    // Tick 61 is no multiple of 25, so the fourth point proves that the link follows the window's
    // current period.
    trace.avance();
    trace.point_courbe(1, 5);
    EXPECT_EQ(c.nombre_points(), 4);
}

TEST(FenetreSimulateur, PicturesGoToTheGenomeWindowOnlyWhileItIsOpen)
{
    GameBoard fenetre;
    fenetre.branche_genomes(&Genomes::ouvre);
    FenetreSimulateur lien(fenetre);
    // Values 1 and 7 come out in the same colour below, and 0 in the background colour.
    const unsigned char ligne[6] = {1, 0, 0, 0, 0, 7};

    lien.debut_photo(6, 2); // no window: nothing happens
    lien.ligne_photo(ligne, 6);
    lien.ligne_photo(nullptr, 0);

    fenetre.genomes();
    auto* genomes = qobject_cast<Genomes*>(fenetre.fenetre_genomes);
    ASSERT_NE(genomes, nullptr);
    ASSERT_EQ(fenetre.premiere_photo, 1);
    // premiere_photo is 1 after opening; this call uses it up, which is why the 30 by 10 picture
    // further down changes the image but not the window.
    lien.debut_photo(60, 40); // the first picture sizes the window
    EXPECT_EQ(fenetre.premiere_photo, 0);
    EXPECT_EQ(genomes->size(), QSize(60, 40));
    lien.ligne_photo(ligne, 6);
    lien.ligne_photo(nullptr, 0);
    const QImage image = genomes->image.toImage();
    EXPECT_EQ(pixel(image, 0, 0), QColor(100, 10, 16));
    EXPECT_EQ(pixel(image, 1, 0), QColor(250, 250, 250));
    EXPECT_EQ(pixel(image, 5, 0), QColor(100, 10, 16));
    // Row 1 was never sent, so it keeps the background colour.
    EXPECT_EQ(pixel(image, 0, 1), QColor(250, 250, 250));

    lien.debut_photo(30, 10); // later pictures keep the window's size
    EXPECT_EQ(genomes->size(), QSize(60, 40));
    EXPECT_EQ(genomes->image.size(), QSize(30, 10));
}

using OuvertureFenetre = TestDansDossier;

TEST_F(OuvertureFenetre, WithoutAnyDisplayTheRunStopsWithAFatalErrorInsteadOfAborting)
{
    auto sans_affichage = [] {
        // As in tessara: nothing of the window exists yet.
        installe_fenetre_principale(nullptr);
        enregistre_presentateur(nullptr);
        // Naming xcb and removing DISPLAY leaves no reachable display, even when the tests run
        // inside a desktop session.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("DISPLAY");
        unsetenv("XDG_SESSION_TYPE");
        installe_fenetre_simulateur();
        Trace trace("essai", 5);
    };
    EXPECT_FATAL(sans_affichage(), MESSAGE_SANS_AFFICHAGE);
}

TEST_F(OuvertureFenetre, AWindowedRunGetsTheMainWindowWithTheSimulatorsGenomeWindow)
{
    // Kept so that the main window known to the other tests can be put back at the end.
    GameBoard* principale = fenetre_principale();
    installe_fenetre_simulateur();
    {
        // The opening function must be installed before this line: the trace already reports an
        // active window once built.
        Trace trace("essai", 5);
        EXPECT_EQ(trace.fenetre_active(), 1);
        GameBoard* fenetre = fenetre_principale();
        ASSERT_NE(fenetre, nullptr);
        EXPECT_TRUE(fenetre->isVisible());
        EXPECT_EQ(QCoreApplication::arguments().size(), 1); // the test's own application stays

        trace.fixe_periode(50, 1);
        EXPECT_EQ(fenetre->reglage->valeur_affichee(), 50);
        EXPECT_EQ(fenetre->periode, 40);
        fenetre->genomes();
        EXPECT_NE(qobject_cast<Genomes*>(fenetre->fenetre_genomes), nullptr);
        // The test deletes the window itself, then restores the saved pointer so that the global
        // one does not refer to a deleted object.
        delete fenetre;
    }
    installe_fenetre_principale(principale);
    // Without this, a Trace built by a later test could open a window too.
    enregistre_ouverture_fenetre(nullptr);
}
