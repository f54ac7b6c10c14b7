// SPDX-License-Identifier: GPL-3.0-or-later
// traceur re-plots a curve file written by a real headless tessara run,
// through its own entry point and event loop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <string>

#include "display/fenetre.h"
#include "display/game_board.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"
#include "viewer/traceur.h"

using TraceurTessara = TestDansDossier;

TEST_F(TraceurTessara, ReplotsEveryLineOfARecordedRun)
{
    // A social run recording two locus means and the distance: 3 curves.
    std::filesystem::copy_file(std::filesystem::path(TESSARA_EXAMPLES) / "scenario6_favorable.tso", "run.tso");
    std::string texte = lit_fichier("run.tso");
    texte.replace(texte.find("nb_periodes_de_vie 300"), 22, "nb_periodes_de_vie 40");
    ecrit_fichier("run.tso", texte);
    ecrit_fichier("tessara.mem", "");
    ASSERT_EQ(std::system((std::string(TESSARA_BIN) + " run.tso > /dev/null").c_str()), 0);
    auto lignes_courbes = lignes(lit_fichier("run.tsd"));
    ASSERT_EQ(lignes_courbes.size(), 41u);

    // Quit once the window is finished (the end of the file).
    QTimer attente;
    QObject::connect(&attente, &QTimer::timeout, [] {
        if (GameBoard* f = fenetre_principale(); f && f->mode == -1)
            QCoreApplication::quit();
    });
    attente.start(20);
    char programme[] = "traceur", fichier[] = "run.tsd";
    char* argv[] = {programme, fichier, nullptr};
    EXPECT_EQ(traceur_main(2, argv), 0);

    GameBoard* fenetre = fenetre_principale();
    ASSERT_NE(fenetre, nullptr);
    for (int c = 0; c < 3; ++c) {
        const Courbe& courbe = *fenetre->courbes[c];
        ASSERT_EQ(courbe.nombre_points(), 42) << c; // the start point and one per line
        for (int k = 0; k < 41; ++k) {
            auto valeurs = champs(lignes_courbes[static_cast<std::size_t>(k)]);
            EXPECT_EQ(courbe.point(k + 1).x, std::stoi(valeurs[0]));
            EXPECT_EQ(courbe.point(k + 1).y, std::stoi(valeurs[static_cast<std::size_t>(c) + 1]));
        }
    }
    EXPECT_EQ(fenetre->courbes[3]->nombre_points(), 1);
}
