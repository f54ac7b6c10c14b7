// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/genomes.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QShortcut>
#include <QTransform>

#include "display/enregistrement.h"
#include "display/game_board.h"

namespace {

const QColor FOND(240, 181, 84);
const QColor FOND_IMAGE(250, 250, 250);
const QColor TRAIT(100, 10, 16);

} // namespace

Genomes::Genomes(GameBoard* controleur, const char* nom, QPoint position, Qt::WindowFlags drapeaux)
    : QWidget(nullptr, drapeaux)
{
    if (nom)
        setObjectName(QString::fromLatin1(nom));
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the main window ends the application when it is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle("genomes");
    setPalette(QPalette(FOND));
    setMinimumSize(20, 30);
    move(position);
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
        {QKeySequence(Qt::Key_Minus), &Genomes::dezoume},
        {QKeySequence(Qt::Key_Plus), &Genomes::zoume},
        {QKeySequence(Qt::Key_Z), &Genomes::zoume},
        {QKeySequence(Qt::Key_Q), &Genomes::quit},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), &Genomes::quit},
    };
    for (const auto& t : touches)
        connect(new QShortcut(t.touche, this), &QShortcut::activated, this, t.action);
    // The picture at its own size, one pixel per bit.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            [this] { enregistre_png_dialogue(this, image); });
}

Genomes::~Genomes() { emit mourant(); }

QWidget* Genomes::ouvre(GameBoard* controleur)
{
    return new Genomes(controleur, "genomes", controleur->pos() + QPoint(550, 10), DRAPEAUX);
}

void Genomes::nouvelle_image(int w, int h, int premiere)
{
    if (premiere) {
        resize(w, h);
        // The window system may keep the window wider than asked: keep the
        // picture's proportions.
        if (w > 0 && width() > w)
            resize(w, static_cast<int>(static_cast<double>(width()) * h / w));
    }
    // A population that died out gives a picture without rows: nothing to
    // show but the ground.
    if (w > 0 && h > 0) {
        image = QPixmap(w, h);
        image.fill(FOND_IMAGE);
    } else {
        image = QPixmap();
    }
    ligne = 0;
}

void Genomes::ajoute_ligne(const unsigned char* row, int n)
{
    if (n == 0) {
        reDraw();
        return;
    }
    if (!image.isNull() && row) {
        QPainter p(&image);
        p.setPen(QPen(TRAIT, 1));
        for (int i = 0; i < n; ++i)
            if (row[i])
                p.drawPoint(i, ligne);
    }
    ++ligne;
}

void Genomes::reDraw()
{
    if (image.isNull()) {
        image_ecran = QPixmap();
    } else {
        const double sx = static_cast<double>(width()) / image.width();
        const double sy = static_cast<double>(height()) / image.height();
        image_ecran = image.transformed(QTransform::fromScale(sx, sy));
    }
    // Only a paint event may paint the window; outside one, ask for it.
    if (!en_peinture_)
        update();
}

void Genomes::quit()
{
    // Deleted once the shortcut that called this has returned.
    hide();
    deleteLater();
}

void Genomes::zoume()
{
    resize(static_cast<int>(width() * 1.1), static_cast<int>(height() * 1.1));
    reDraw();
}

void Genomes::dezoume()
{
    resize(static_cast<int>(width() * 0.9090909090909091), static_cast<int>(height() * 0.9090909090909091));
    reDraw();
}

void Genomes::paintEvent(QPaintEvent*)
{
    en_peinture_ = true;
    reDraw();
    en_peinture_ = false;
    if (!image_ecran.isNull()) {
        QPainter p(this);
        p.drawPixmap(0, 0, image_ecran);
    }
}

void Genomes::closeEvent(QCloseEvent* evenement)
{
    emit mourant();
    evenement->accept();
}
