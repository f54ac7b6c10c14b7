// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// tessara's side of the display link: the main window seen as the link's
// FenetreTrace, with the operations only the simulator has (the display
// period set from the parameters, genome pictures for the genome window).

#include "output/lien_fenetre.h"

class GameBoard;

class FenetreSimulateur : public tessara::noyau::FenetreTrace {
public:
    explicit FenetreSimulateur(GameBoard& fenetre);

    int periode() const override;
    // `periode` := p, then the period control shows p; the control may
    // announce a rounded value that becomes `periode` in turn.
    void fixe_periode(int p) override;
    int ajoute_point(int courbe, int x, int y) override;
    // Both do nothing while no genome window is open.
    void debut_photo(int largeur, int hauteur) override;
    void ligne_photo(const unsigned char* ligne, int n) override;
    void nomme_courbe(int courbe, const std::string& nom) override;
    int lance_boucle(int mode) override;

private:
    GameBoard& fenetre_;
};

// Registers with the display link the opening of tessara's window: check that
// a display is there (else the fatal error MESSAGE_SANS_AFFICHAGE), create the
// application and the main window, plug in the yearly step and the genome
// window.
void installe_fenetre_simulateur();
