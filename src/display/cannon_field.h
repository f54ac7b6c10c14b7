// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The curve panel: a grid whose axes widen by themselves as larger values
// arrive, with up to eight curves drawn on it by their `Courbe`.
//
// Qt no longer lets a widget be painted outside its paint event, so the
// panel draws into a pixmap of its own size and shows it. A new segment costs
// one line in that pixmap; any other repaint (first show, resize, exposure)
// redraws the background and emits reDrawing() so that the main window
// replays every curve, as it always did. That full repaint is `rend`, which
// also draws the plot into a picture file (PNG, SVG): what is saved is what
// the screen shows. The curve names are drawn last, over the curves.

#include <QColor>
#include <QPaintDevice>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPainter;

class CannonField : public QWidget {
    Q_OBJECT

public:
    explicit CannonField(QWidget* parent = nullptr, const char* nom = nullptr);

    QSize sizeHint() const override;

    // Erases the panel and draws the grid, frame, axis labels and legend.
    void trace_fond();
    // Window point of a value pair at the current axis ends.
    QPoint place(int x, int y) const;
    // Widens the axis whose end is `e` so that it covers `v`; 1 when it grew.
    int agrandit(int& e, int v);
    // One segment of curve `i` in its colour; 0 (nothing drawn) above 7.
    int trace_segment(int i, int x0, int y0, int x1, int y1);

    // What the panel has drawn so far, as the next paint will show it.
    const QPixmap& dessin() const { return tampon_; }

    // The whole plot at `taille` onto `cible`: ground, grid, labels, legend,
    // every curve, then the curve names. The main window must be listening
    // to reDrawing() for the curves to be drawn.
    void rend(QPaintDevice& cible, QSize taille);
    // The name of curve i, shown beside its colour marker; empty: none.
    void nomme(int i, const QString& nom);

    QColor couleurs[8];
    QString noms[8];
    int x_max = 50;
    int y_max = 100;

signals:
    void reDrawing();

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    struct Point64 {
        std::int64_t x;
        std::int64_t y;
    };
    Point64 place64(int x, int y) const;
    // Paints what is drawn outside a paint event onto the screen later.
    void montre(const QRegion& zone);
    void prepare_tampon();
    // Ground and every curve; `rend` without the names.
    void rend_courbes(QPainter& p, QSize taille);
    void trace_noms(QPainter& p, QSize taille) const;
    // The size being drawn: the panel's, or the picture's during `rend`.
    QSize taille() const;
    // Runs `dessin` with the painter of the current target.
    template <class Dessin>
    void peint(Dessin dessin);

    QPixmap tampon_;
    // Part of the pixmap drawn since the last paint that the screen lacks;
    // a paint of only that part needs no replay.
    QRegion zone_fraiche_;
    // During `rend`: the painter and size of its target.
    QPainter* peintre_rendu_ = nullptr;
    QSize taille_rendu_;
};
