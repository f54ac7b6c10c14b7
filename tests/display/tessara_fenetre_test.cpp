// SPDX-License-Identifier: GPL-3.0-or-later
// A whole windowed run through tessara's own entry point: the window opens
// paused, C runs the years, Q ends the run, and the files are completed.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <functional>
#include <regex>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/fenetre_simulateur.h"
#include "display/game_board.h"
#include "display/outils_fenetre.h"
#include "genetics/table_genes.h"
#include "run/pilote.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"
#include "support/parametres_test.h"

using namespace tessara::noyau;

using TessaraFenetre = TestDansDossier;

TEST_F(TessaraFenetre, ContinuousRunFromTheKeyboardThenQuitCompletesTheFiles)
{
    ContexteDeTest contexte;
    ecrit_fichier("run.tso", texte_parametres({{"niveau_affichage", 5}, {"nb_periodes_de_vie", 30}, {"taille_max_population", 100}, {"taille_max_de_groupe", 25}, {"nombre_max_enfant", 600}, {"age_max", 5}, {"accident", -200}, {"aff_score_max", 1}, {"graine", 2}}));
    ecrit_fichier("tessara.mem", "");
    ctx().genes = TableGenes{};
    installe_fenetre_simulateur();

    std::vector<int> annees_vues;
    std::clock_t temps_idle = -1;
    int mode_au_depart = 0;
    QTimer::singleShot(0, [&] {
        GameBoard* fenetre = fenetre_principale();
        ASSERT_NE(fenetre, nullptr);
        mode_au_depart = fenetre->mode;
        ASSERT_TRUE(active(*fenetre));
        QTest::keyClick(fenetre, Qt::Key_C);
    });
    // Quit once the run has reached its year limit, where the timer stops
    // and the process stops using the processor.
    QTimer attente;
    bool arret_vu = false;
    int tours_actifs = 0;
    std::clock_t temps_a_l_arret = 0;
    QObject::connect(&attente, &QTimer::timeout, [&] {
        GameBoard* fenetre = fenetre_principale();
        if (!fenetre || fenetre->mode != 2 || fenetre->courbes[1]->nombre_points() <= 1)
            return;
        if (fenetre->boucle->isActive()) {
            // Still spinning two seconds after the end: give up (the test fails).
            if (++tours_actifs > 40)
                QTest::keyClick(fenetre, Qt::Key_Q);
            return;
        }
        if (!arret_vu) {
            arret_vu = true;
            temps_a_l_arret = std::clock();
            return;
        }
        // One tick of this 50 ms watch later: idle.
        temps_idle = std::clock() - temps_a_l_arret;
        QTest::keyClick(fenetre, Qt::Key_Q);
    });
    attente.start(50);

    char programme[] = "tessara", argument[] = "run.tso";
    char* argv[] = {programme, argument, nullptr};
    EXPECT_EQ(tessara_main(2, argv), 0); // ended by the user: a success

    EXPECT_EQ(mode_au_depart, 2); // paused at start
    ASSERT_TRUE(arret_vu);
    // 50 ms of waiting cost far less than 50 ms of processor time.
    EXPECT_LT(temps_idle, CLOCKS_PER_SEC / 40);
    auto courbes = lignes(lit_fichier("run.tsd"));
    ASSERT_EQ(courbes.size(), 31u);
    EXPECT_EQ(champs(courbes.back())[0], "30");
    auto journal = lignes(lit_fichier("tessara.mem"));
    auto entete = lignes(lit_fichier("tessara.sgn"));
    ASSERT_EQ(journal.size(), 1u);
    ASSERT_EQ(entete.size(), 1u);
    EXPECT_EQ(champs(journal[0]).size(), champs(entete[0]).size());
    EXPECT_EQ(champs(journal[0])[9], "30");
    // The best score went to curve 1, one point per year, under its name.
    EXPECT_GE(fenetre_principale()->courbes[1]->nombre_points(), 30);
    EXPECT_EQ(fenetre_principale()->panneau->noms[1], "score_max_population");
    EXPECT_EQ(fenetre_principale()->panneau->noms[0], "");
}

TEST_F(TessaraFenetre, EveryWayToQuitEndsTheRunWithSuccessAndCompleteFiles)
{
    ContexteDeTest contexte;
    const struct {
        const char* nom;
        std::function<void(GameBoard&)> quitte;
    } cas[] = {
        {"Quit button", [](GameBoard& f) { f.findChild<QPushButton*>("quit")->click(); }},
        {"Q", [](GameBoard& f) { QTest::keyClick(&f, Qt::Key_Q); }},
        {"Escape", [](GameBoard& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"Ctrl+Q", [](GameBoard& f) { QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier); }},
        {"closing the main window", [](GameBoard& f) { f.close(); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ecrit_fichier("run.tso", texte_parametres({{"niveau_affichage", 5}, {"nb_periodes_de_vie", 3}, {"taille_max_population", 50}, {"graine", 2}}));
        ecrit_fichier("tessara.mem", "");
        ctx().genes = TableGenes{};
        installe_fenetre_simulateur();
        // Windows of earlier runs would keep the application alive when the
        // main window closes; a real run has no other.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        bool quitte = false;
        QTimer::singleShot(0, [&] {
            GameBoard* fenetre = fenetre_principale();
            ASSERT_TRUE(fenetre && active(*fenetre));
            c.quitte(*fenetre);
            quitte = true;
        });
        char programme[] = "tessara", argument[] = "run.tso";
        char* argv[] = {programme, argument, nullptr};
        EXPECT_EQ(tessara_main(2, argv), 0);
        EXPECT_TRUE(quitte);
        EXPECT_EQ(lignes(lit_fichier("tessara.mem")).size(), 1u);
        EXPECT_FALSE(lit_fichier("run.tsd").empty());
        // The program never frees its window; the next run makes its own.
        delete fenetre_principale();
        installe_fenetre_principale(nullptr);
    }
}
