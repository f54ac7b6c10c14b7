// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/genomes_traceur.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QPalette>
#include <QShortcut>

#include "display/game_board.h"

Genomes::Genomes(GameBoard* controleur, const char* nom) : QWidget(nullptr)
{
    if (nom)
        setObjectName(QString::fromLatin1(nom));
    // Only the main window ends the application when it is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(100, 100);
    setWindowTitle("genomes");
    setPalette(QPalette(QColor(240, 181, 84)));
    if (controleur)
        connect(this, &Genomes::mourant, controleur, &GameBoard::genomes_fin);

    const struct {
        QKeySequence touche;
        void (Genomes::*action)();
    } touches[] = {
        {QKeySequence(Qt::Key_R), &Genomes::reDraw},
        {QKeySequence(Qt::Key_Space), &Genomes::reDraw},
        {QKeySequence(Qt::Key_Enter), &Genomes::reDraw},
        {QKeySequence(Qt::Key_Escape), &Genomes::quit},
        {QKeySequence(Qt::Key_Q), &Genomes::quit},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), &Genomes::quit},
    };
    for (const auto& t : touches)
        connect(new QShortcut(t.touche, this), &QShortcut::activated, this, t.action);
}

Genomes::~Genomes() { emit mourant(); }

QWidget* Genomes::ouvre(GameBoard* controleur) { return new Genomes(controleur, "genomes"); }

// There is never a picture: a repaint shows the ground colour.
void Genomes::reDraw() { update(); }

void Genomes::quit()
{
    // Deleted once the shortcut that called this has returned.
    hide();
    deleteLater();
}

void Genomes::closeEvent(QCloseEvent* evenement)
{
    emit mourant();
    evenement->accept();
}
