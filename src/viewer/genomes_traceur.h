// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// traceur's genome window. The viewer has no pictures to show, so this is
// the reduced form of tessara's window, with the same meta-object name: an
// ordinary top-level window of 100 x 100 in the ground colour, closed by its
// own keys. Closed through the window system it is only hidden; the main
// window forgets it all the same.
//
// traceur never links tessara's genome window, so the two share the name.

#include <QWidget>

class GameBoard;

class Genomes : public QWidget {
    Q_OBJECT

public:
    Genomes(GameBoard* controleur, const char* nom);
    ~Genomes() override;

    // The window as the main window's Genome command opens it.
    static QWidget* ouvre(GameBoard* controleur);

public slots:
    void reDraw();
    void quit();

signals:
    void reDrawing();
    void mourant();

protected:
    void closeEvent(QCloseEvent* evenement) override;
};
