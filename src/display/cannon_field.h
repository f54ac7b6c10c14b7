#pragma once
// The curve panel: a grid whose axes widen by themselves as larger values
// arrive, with up to eight curves drawn on it by their `Courbe`.
//
// Qt no longer lets a widget be painted outside its paint event, so the
// panel draws into a pixmap of its own size and shows it. A new segment costs
// one line in that pixmap; any other repaint (first show, resize, exposure)
// redraws the background and emits reDrawing() so that the main window
// replays every curve, as it always did.

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <cstdint>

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

    QColor couleurs[8];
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

    QPixmap tampon_;
    // Part of the pixmap drawn since the last paint that the screen lacks;
    // a paint of only that part needs no replay.
    QRegion zone_fraiche_;
    bool en_peinture_ = false;
};
