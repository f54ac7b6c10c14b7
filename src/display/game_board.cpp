// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/game_board.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "display/cannon_field.h"
#include "display/enregistrement.h"
#include "display/lcd_range.h"

// Builds the main window and drives the computation with a single timer, whose ticks run calcule.
// Buttons and keys do not compute: they set `mode` and start or stop the timer, and the next tick
// hands `mode` to the step function. The result becomes the new `mode` and goes back through
// stepwise() or continuous(), so these serve both the user and the step. `en_marche` is 1 only
// while the timer repeats; a single step leaves it at 0.
GameBoard::GameBoard(QWidget* parent) : QWidget(parent)
{
    setGeometry(100, 100, 500, 355);
    setWindowTitle("Tessara");

    QFont police("Arial", 10, QFont::Bold);
    police.setItalic(false);
    auto bouton = [&](const QString& texte, const char* nom) {
        auto* b = new QPushButton(texte, this);
        b->setObjectName(nom);
        b->setFont(police);
        return b;
    };
    QPushButton* continu = bouton("&Continu", "continu");
    connect(continu, &QPushButton::clicked, this, &GameBoard::continuous);
    QPushButton* photo = bouton("&Photo", "photo");
    connect(photo, &QPushButton::clicked, this, &GameBoard::photographie);
    // "Pas à pas": step by step, Alt+A.
    QPushButton* step = bouton(QStringLiteral(u"P&as \u00e0 pas"), "step");
    connect(step, &QPushButton::clicked, this, &GameBoard::stepwise);
    QPushButton* genome = bouton("&Genome", "genome");
    connect(genome, &QPushButton::clicked, this, &GameBoard::genomes);
    QPushButton* quitte = bouton("&Quit", "quit");
    // Ends QApplication::exec(), so control returns to lance_boucle; the window itself is not
    // destroyed.
    connect(quitte, &QPushButton::clicked, qApp, &QCoreApplication::quit);

    // With this window as parent, LCDRange finds the slot periodicite(int) by name and connects
    // itself to it.
    reglage = new LCDRange("Periode affichage", this, "periode");
    // The slider works on 10 log10 of the value, so its positions run from 0 to 30.
    reglage->setRange(1, 1000);

    auto* cadre = new QFrame(this);
    cadre->setObjectName("cannonFrame");
    cadre->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* boite = new QVBoxLayout(cadre);
    boite->setContentsMargins(0, 0, 0, 0);
    boite->setSpacing(0);
    panneau = new CannonField(cadre, "cannonField");
    boite->addWidget(panneau);

    // Each curve receives the panel, which therefore has to exist by now.
    for (int i = 0; i < 8; ++i)
        courbes[i] = std::make_unique<Courbe>(i, panneau);

    const struct {
        QKeySequence touche;
        void (GameBoard::*action)();
    } touches[] = {
        {QKeySequence(Qt::Key_G), &GameBoard::genomes},
        {QKeySequence(Qt::Key_P), &GameBoard::photographie},
        {QKeySequence(Qt::Key_C), &GameBoard::continuous},
        {QKeySequence(Qt::Key_Space), &GameBoard::stepwise},
    };
    for (const auto& t : touches)
        connect(new QShortcut(t.touche, this), &QShortcut::activated, this, t.action);
    for (QKeySequence touche : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q)})
        connect(new QShortcut(touche, this), &QShortcut::activated, qApp, &QCoreApplication::quit);
    // The plot as a picture; a continuous run goes on meanwhile.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            [this] { enregistre_courbes_dialogue(this, *panneau); });

    connect(panneau, &CannonField::reDrawing, this, &GameBoard::redraw);

    auto* grille = new QGridLayout(this);
    grille->setContentsMargins(10, 10, 10, 10);
    grille->addWidget(cadre, 0, 1);
    grille->setColumnStretch(1, 10);
    auto* colonne = new QVBoxLayout;
    grille->addLayout(colonne, 0, 0);
    colonne->addWidget(genome);
    colonne->addWidget(photo);
    colonne->addWidget(continu);
    colonne->addWidget(step);
    colonne->addWidget(reglage);
    colonne->addStretch(1);
    colonne->addWidget(quitte);

    fenetre_genomes = nullptr;
    // Set before setValue, whose signal changes it through periodicite; the other way round it
    // would stay at 1.
    periode = 1;
    // The slider goes to position 13, which announces 20: `periode` ends at
    // 20 while the LCD shows 25.
    reglage->setValue(25);
    reglage->setFocus();

    en_marche = 0;
    mode = 0;
    boucle = new QTimer(this);
    boucle->setObjectName("boucle controle");
    connect(boucle, &QTimer::timeout, this, &GameBoard::calcule);
}

GameBoard::~GameBoard()
{
    // A genome window outliving its controller would have no one to talk to.
    delete fenetre_genomes;
}

void GameBoard::branche_etape(FonctionEtape etape) { etape_ = std::move(etape); }

void GameBoard::branche_genomes(FabriqueGenomes fabrique) { fabrique_genomes_ = std::move(fabrique); }

void GameBoard::branche_fin(FonctionFin fin) { fin_ = std::move(fin); }

int GameBoard::ajoute_point(int c, int x, int y)
{
    if (c < 0 || c > 7)
        return 0;
    courbes[c]->prolonge(x, y);
    return 1;
}

void GameBoard::demarre(bool repete)
{
    // An interval of 0: a repeating timer fires whenever the event loop is
    // idle, so the user is still answered between two steps.
    boucle->setSingleShot(!repete);
    // Starting a timer that is already active restarts it, so two requests before a tick still
    // give one timer.
    boucle->start(0);
}

void GameBoard::periodicite(int p) { periode = p; }

void GameBoard::stepwise()
{
    // Step by step, every step is displayed; continuous() later takes the period back from the
    // control.
    periode = 1;
    if (en_marche) {
        boucle->stop();
        en_marche = 0;
    }
    // Finished: the timer is stopped above and no further step is scheduled.
    if (mode == -1)
        return;
    // From 1 or 2 one tick is scheduled, and it passes 0 to the step function. If that returns 0,
    // calcule calls back here and the other branch sets 2, ready for the next key press.
    if (mode == 1 || mode == 2) {
        demarre(false);
        mode = 0;
    } else {
        mode = 2;
    }
}

void GameBoard::continuous()
{
    if (mode == -1)
        return;
    mode = 1;
    // Reads the LCD, not the slider: at the start `periode` is 20 but the LCD shows 25, so the
    // first continuous run uses 25. A step result of 1 comes here too, so a change of the control
    // is followed during the run.
    periode = reglage->valeur_affichee();
    // A repeating timer is left alone; a single-shot one does not set `en_marche`, so it is turned
    // into a repeating one here.
    if (!en_marche) {
        demarre(true);
        en_marche = 1;
    }
}

void GameBoard::genomes_fin()
{
    // Can run twice for one window, since `mourant` is emitted on closing and again on
    // destruction.
    fenetre_genomes = nullptr;
    std::fputs("genomes-fin appele", stderr);
}

void GameBoard::genomes()
{
    // An open window is only brought forward; no new photograph is taken.
    if (fenetre_genomes) {
        fenetre_genomes->raise();
        return;
    }
    if (fabrique_genomes_) {
        fenetre_genomes = fabrique_genomes_(this);
        fenetre_genomes->show();
        // Asks for the window to be sized to the next picture.
        premiere_photo = 1;
    }
    // Also reached without a factory: the photograph step is then run with no window to show it.
    photographie();
}

void GameBoard::calcule()
{
    // Without a step function there is nothing to compute: finished.
    const int r = etape_ ? etape_(mode) : -1;
    // Stored before the calls below, which read it: 0 makes stepwise() move on to 2, while -1
    // makes it stop the timer and leave -1 in place.
    mode = r;
    if (r == 0 || r == -1)
        stepwise();
    else if (r == 1)
        continuous();
    else if (r == 2 && en_marche && fin_ && fin_()) {
        // The year limit is reached: every later tick would return 2 at once.
        // The mode stays 2, so the keys and buttons act as before.
        boucle->stop();
        en_marche = 0;
    }
}

void GameBoard::redraw()
{
    for (auto& c : courbes)
        c->retrace();
}

void GameBoard::photographie()
{
    // Called first to stop a continuous run. It may schedule a step and change `mode`, but both
    // are replaced below: the restarted timer gives one tick, with 3. This holds after the end as
    // well, where `mode` was -1.
    stepwise();
    mode = 3;
    demarre(false);
}
