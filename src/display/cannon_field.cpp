// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/cannon_field.h"

#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/aleatoire.h"

using namespace tessara::noyau;

namespace {

const QColor FOND(240, 181, 84);
const QColor GRILLE(166, 73, 16);
// The curve names: dark text on the ground colour, nearly opaque, so that a
// name stays legible over the curves it covers.
const QColor TEXTE_NOM(40, 20, 0);
const QColor FOND_NOM(240, 181, 84, 225);

// Points further than this from the panel are clipped before drawing, so that
// extreme values (negative ones are never bounded by an axis) reach the
// painter as sane coordinates.
constexpr std::int64_t LIMITE_DIRECTE = 1 << 20;

int borne_int(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

// Clips the segment a-b to the rectangle [gauche, droite] x [haut, bas]
// (Liang-Barsky); false when nothing of it lies inside.
bool coupe(double ax, double ay, double bx, double by, double gauche, double haut, double droite, double bas,
           QLine& resultat)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - gauche, droite - ax, ay - haut, bas - ay};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    resultat = QLine(static_cast<int>(std::lround(ax + t0 * dx)), static_cast<int>(std::lround(ay + t0 * dy)),
                     static_cast<int>(std::lround(ax + t1 * dx)), static_cast<int>(std::lround(ay + t1 * dy)));
    return true;
}

} // namespace

CannonField::CannonField(QWidget* parent, const char* nom) : QWidget(parent)
{
    if (nom)
        setObjectName(QString::fromLatin1(nom));
    setPalette(QPalette(FOND));
    setMinimumSize(60, 40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The pixmap covers the whole panel; Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The colours of a generator in its first state: the same in every
    // window (three draws per colour, the fixed ones too).
    Tirages tirages;
    for (QColor& c : couleurs) {
        const int bleu = tirages.tire() & 255;
        const int vert = tirages.tire() & 255;
        const int rouge = tirages.tire() & 255;
        c = QColor(rouge, vert, bleu);
    }
    couleurs[0] = QColor(0, 0, 0);
    couleurs[1] = QColor(255, 255, 255);
    couleurs[2] = QColor(255, 0, 0);
    couleurs[3] = QColor(0, 0, 255);
    couleurs[4] = QColor(255, 255, 0);

    x_max = 50;
    y_max = 100;
    trace_fond();
}

QSize CannonField::sizeHint() const { return QSize(400, 300); }

void CannonField::prepare_tampon()
{
    if (tampon_.deviceIndependentSize() == QSizeF(size()))
        return;
    const qreal rapport = devicePixelRatioF();
    tampon_ = QPixmap(size() * rapport);
    tampon_.setDevicePixelRatio(rapport);
}

QSize CannonField::taille() const { return peintre_rendu_ ? taille_rendu_ : size(); }

template <class Dessin>
void CannonField::peint(Dessin dessin)
{
    if (peintre_rendu_) {
        dessin(*peintre_rendu_);
        return;
    }
    QPainter p(&tampon_);
    dessin(p);
}

void CannonField::montre(const QRegion& zone)
{
    // During `rend` the target is not the screen's pixmap, or it is being
    // painted right now.
    if (peintre_rendu_)
        return;
    zone_fraiche_ += zone;
    update(zone);
}

void CannonField::trace_fond()
{
    if (!peintre_rendu_)
        prepare_tampon();
    const int W = taille().width();
    const int H = taille().height();
    peint([&](QPainter& p) {
        p.fillRect(QRect(QPoint(0, 0), taille()), palette().color(QPalette::Window));

        const int dx = static_cast<int>((W - 55) / 5 + 0.5);
        const int dy = static_cast<int>((H - 50) / 5 + 0.5);

        p.setPen(QPen(GRILLE, 1));
        for (int i = 0; i <= 4; ++i) {
            const int x = 40 + i * dx;
            const int y = 15 + i * dy;
            p.drawLine(x, 15, x, H - 35);
            p.drawLine(W - 15, y, 40, y);
        }

        p.setPen(QPen(GRILLE, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(40, 15), QPoint(W - 15, H - 36)));

        p.setFont(QFont("Arial", 8, QFont::Bold));
        for (int i = 0; i <= 5; ++i) {
            p.drawText(QPoint(25 + i * dx, H - 15), QString::number(static_cast<std::int64_t>(x_max) * i / 5));
            p.drawText(QPoint(13, H - i * dy - 31), QString::number(static_cast<std::int64_t>(y_max) * i / 5));
        }

        p.setPen(Qt::NoPen);
        for (int i = 0; i <= 7; ++i) {
            p.setBrush(couleurs[i]);
            p.drawEllipse(W - 10, H - (H - 80) * i / 7 - 50, 5, 5);
        }
    });
    montre(rect());
}

void CannonField::trace_noms(QPainter& p, QSize t) const
{
    const int W = t.width();
    const int H = t.height();
    QFont police("Arial", 8, QFont::Bold);
    p.setFont(police);
    const QFontMetrics mesure(police);
    for (int i = 0; i <= 7; ++i) {
        if (noms[i].isEmpty())
            continue;
        // Right-aligned, just inside the frame, centred on the marker.
        const QString texte = mesure.elidedText(noms[i], Qt::ElideRight, std::max(20, (W - 55) / 2));
        const int centre = H - (H - 80) * i / 7 - 50 + 2;
        const int largeur = mesure.horizontalAdvance(texte);
        const QRect cadre(W - 19 - largeur - 4, centre - mesure.height() / 2, largeur + 4, mesure.height());
        p.fillRect(cadre, FOND_NOM);
        p.setPen(TEXTE_NOM);
        p.drawText(cadre, Qt::AlignCenter, texte);
    }
}

void CannonField::nomme(int i, const QString& nom)
{
    if (i < 0 || i > 7)
        return;
    noms[i] = nom;
    update();
}

void CannonField::rend_courbes(QPainter& p, QSize t)
{
    peintre_rendu_ = &p;
    taille_rendu_ = t;
    trace_fond();
    emit reDrawing();
    peintre_rendu_ = nullptr;
}

void CannonField::rend(QPaintDevice& cible, QSize t)
{
    // One painter for the whole picture: an SVG file is one document.
    QPainter p(&cible);
    rend_courbes(p, t);
    trace_noms(p, t);
}

CannonField::Point64 CannonField::place64(int x, int y) const
{
    // 64 bits: a value near the largest int times the panel's size does not
    // fit in 32.
    const std::int64_t W = taille().width();
    const std::int64_t H = taille().height();
    return {static_cast<std::int64_t>(x) * (W - 55) / x_max + 40, H - static_cast<std::int64_t>(y) * (H - 50) / y_max - 35};
}

QPoint CannonField::place(int x, int y) const
{
    const Point64 p = place64(x, y);
    return QPoint(borne_int(p.x), borne_int(p.y));
}

int CannonField::agrandit(int& e, int v)
{
    if (v <= e)
        return 0;
    const int n = static_cast<int>(std::log10(v));
    std::int64_t puissance = 1;
    for (int k = 0; k < n; ++k)
        puissance *= 10;
    // The next multiple of the leading power of ten may pass the largest int;
    // the axis then stops there, which still covers every int value.
    const std::int64_t fin = (v / puissance + 1) * puissance;
    e = static_cast<int>(std::min<std::int64_t>(fin, INT_MAX));
    trace_fond();
    emit reDrawing();
    return 1;
}

int CannonField::trace_segment(int i, int x0, int y0, int x1, int y1)
{
    if (i > 7 || i < 0)
        return 0;
    // Widen before painting: widening repaints the whole pixmap.
    agrandit(x_max, x1);
    agrandit(y_max, y1);

    if (!peintre_rendu_ && tampon_.deviceIndependentSize() != QSizeF(size())) {
        // Resized since the last paint: the next paint replays every curve.
        update();
        return 1;
    }

    const Point64 a = place64(x0, y0);
    const Point64 b = place64(x1, y1);
    QLine ligne;
    const bool directe = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)}) <= LIMITE_DIRECTE;
    if (directe)
        ligne = QLine(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y));
    else if (!coupe(a.x, a.y, b.x, b.y, -10, -10, taille().width() + 10, taille().height() + 10, ligne))
        return 1;

    peint([&](QPainter& p) {
        p.setPen(QPen(couleurs[i], 3));
        p.drawLine(ligne);
    });
    montre(QRect(ligne.p1(), ligne.p2()).normalized().adjusted(-3, -3, 3, 3) & rect());
    return 1;
}

void CannonField::paintEvent(QPaintEvent* evenement)
{
    const bool a_jour = tampon_.deviceIndependentSize() == QSizeF(size()) && (evenement->region() - zone_fraiche_).isEmpty();
    if (!a_jour) {
        prepare_tampon();
        QPainter p(&tampon_);
        rend_courbes(p, size());
    }
    zone_fraiche_ = QRegion();
    QPainter p(this);
    p.drawPixmap(0, 0, tampon_);
    trace_noms(p, size());
}
