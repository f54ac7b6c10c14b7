// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window of tessara and traceur: the curve panel in a sunken frame,
// a column of command buttons with the display period control, and the timer
// that drives every computation step.
//
// The step function is plugged in by the program: tessara's yearly step, or
// traceur's line reader. It is called once per timer tick with `mode`, and its
// result becomes the next `mode`: 0 or -1 lead to stepwise() (paused, or
// finished), 1 to continuous(), anything else changes nothing more.
// A result of 2 once the run is over (see `branche_fin`) also stops the
// timer: a finished run waits for the user without spinning.

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "display/courbe.h"

class CannonField;
class LCDRange;
class QTimer;

using FonctionEtape = std::function<int(int)>;
// Whether the run has reached its end: a step result of 2 then means there is
// nothing left to compute, not a convergence on the way.
using FonctionFin = std::function<bool()>;
// Creates the genome window that the Genome command opens (tessara's, or
// traceur's reduced one), with the main window as its controller.
using FabriqueGenomes = std::function<QWidget*(class GameBoard*)>;

class GameBoard : public QWidget {
    Q_OBJECT

public:
    explicit GameBoard(QWidget* parent = nullptr);
    ~GameBoard() override;

    void branche_etape(FonctionEtape etape);
    void branche_genomes(FabriqueGenomes fabrique);
    void branche_fin(FonctionFin fin);

    // Adds (x, y) to curve c and draws its new segment; 0 and nothing done
    // when c is outside 0 to 7.
    int ajoute_point(int c, int x, int y);

    // The window's state, read by the display link and by the viewer.
    CannonField* panneau = nullptr;
    std::array<std::unique_ptr<Courbe>, 8> courbes;
    QTimer* boucle = nullptr;
    LCDRange* reglage = nullptr;
    int mode = 0;
    int en_marche = 0;
    int periode = 1;
    QWidget* fenetre_genomes = nullptr; // not owned: it deletes itself
    int premiere_photo = 0;

public slots:
    void periodicite(int p);
    void stepwise();
    void continuous();
    void genomes_fin();
    void genomes();

protected slots:
    void calcule();
    void redraw();
    void photographie();

private:
    void demarre(bool repete);

    FonctionEtape etape_;
    FonctionFin fin_;
    FabriqueGenomes fabrique_genomes_;
};
