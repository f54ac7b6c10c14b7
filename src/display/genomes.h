// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The genome window: the latest photograph of the population, one row per
// line of the picture, one pixel per byte, dark red where the byte is
// non-zero. The picture is built off-screen at its natural size and shown
// scaled to the whole window once it is complete.
//
// The window deletes itself when closed and says so with mourant(), from
// closeEvent and again from its destructor.

#include <QPixmap>
#include <QPoint>
#include <QWidget>

class GameBoard;

class Genomes : public QWidget {
    Q_OBJECT

public:
    // A top-level window with a normal border and a title bar, deleted when
    // it is closed.
    static constexpr Qt::WindowFlags DRAPEAUX = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

    Genomes(GameBoard* controleur, const char* nom, QPoint position, Qt::WindowFlags drapeaux);
    ~Genomes() override;

    // The window as the main window's Genome command opens it: beside the
    // main window, at its position plus (550, 10).
    static QWidget* ouvre(GameBoard* controleur);

    // A new picture of w x h begins; the first one sizes the window to it.
    void nouvelle_image(int w, int h, int premiere);
    // One picture line of n bytes; n = 0 ends the picture and shows it.
    void ajoute_ligne(const unsigned char* row, int n);

    QPixmap image;
    QPixmap image_ecran;
    int ligne = 0;

public slots:
    void reDraw();
    void quit();

private slots:
    void zoume();
    void dezoume();

signals:
    void reDrawing();
    void mourant();

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void closeEvent(QCloseEvent* evenement) override;

private:
    bool en_peinture_ = false;
};
