// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/cannon_field.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <array>
#include <climits>
#include <memory>

#include "display/courbe.h"
#include "display/outils_fenetre.h"
#include "base/aleatoire.h"

using namespace tessara::noyau;

namespace {

const QColor NOIR(0, 0, 0);
const QColor ROUGE(255, 0, 0);
const QColor BLEU(0, 0, 255);

// A panel of 455 x 300 (400 x 250 pixels between the axis ends) with its
// eight curves, replayed on every reDrawing() as the main window does.
struct Panneau {
    CannonField panneau;
    std::array<std::unique_ptr<Courbe>, 8> courbes;

    Panneau()
    {
        panneau.resize(455, 300);
        for (int i = 0; i < 8; ++i)
            courbes[i] = std::make_unique<Courbe>(i, &panneau);
        QObject::connect(&panneau, &CannonField::reDrawing, [this] {
            for (auto& c : courbes)
                c->retrace();
        });
        image(); // a first paint at this size
    }
    // What a repaint shows (it replays every curve).
    QImage image() { return image_de(panneau); }
    // What has been drawn, without a repaint.
    QImage dessin() const { return panneau.dessin().toImage(); }
};

} // namespace

TEST(CannonField, ColoursFiveToSevenComeFromThreeDrawsEachBlueGreenRed)
{
    // A generator in its first state: colours 0 to 4 take their draws too,
    // then get their fixed values.
    Tirages t;
    for (int i = 0; i < 15; ++i)
        t.tire();
    auto couleur = [&t] {
        const int bleu = t.tire() & 255;
        const int vert = t.tire() & 255;
        const int rouge = t.tire() & 255;
        return QColor(rouge, vert, bleu);
    };
    const QColor c5 = couleur(), c6 = couleur(), c7 = couleur();
    Panneau p;
    EXPECT_EQ(p.panneau.couleurs[5], c5);
    EXPECT_EQ(p.panneau.couleurs[6], c6);
    EXPECT_EQ(p.panneau.couleurs[7], c7);
    // Every window the same.
    Panneau autre;
    EXPECT_EQ(autre.panneau.couleurs[6], c6);
    const QColor fixes[5] = {NOIR, QColor(255, 255, 255), ROUGE, BLEU, QColor(255, 255, 0)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.panneau.couleurs[i], fixes[i]) << i;

    // On screen: the legend dots (curve 0 at the bottom), and a segment of
    // curve 6 from the start point (0, 50) to (25, 50): y = 300 - 125 - 35.
    p.courbes[6]->prolonge(25, 50);
    const QImage image = p.image();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pixel(image, 455 - 10 + 2, 300 - (300 - 80) * i / 7 - 50 + 2), p.panneau.couleurs[i]) << i;
    EXPECT_EQ(pixel(image, 100, 140), c6);
    EXPECT_EQ(pixel(image, 250, 140), QColor(240, 181, 84)); // beyond the segment's end at x 240
}

TEST(CannonField, AValueAboveAnAxisEndWidensItToTheNextMultipleOfItsLeadingPower)
{
    struct Cas {
        int fin;
        int valeur;
        int nouvelle_fin;
    } cas[] = {
        {50, 51, 60},
        {100, 123, 200},
        {50, 1000, 2000},
        {60, 99, 100},
        {50, 9, 50},
        {100, 100, 100},
        {100, -5, 100},
        {100, 5000000, 6000000},
        {50, 2000000000, INT_MAX},
        {50, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
    };
    CannonField panneau;
    QSignalSpy redessins(&panneau, &CannonField::reDrawing);
    for (const Cas& c : cas) {
        int fin = c.fin;
        redessins.clear();
        const int grandi = panneau.agrandit(fin, c.valeur);
        EXPECT_EQ(fin, c.nouvelle_fin) << c.fin << " " << c.valeur;
        EXPECT_EQ(grandi, c.nouvelle_fin != c.fin ? 1 : 0) << c.fin << " " << c.valeur;
        EXPECT_EQ(redessins.count(), grandi);
    }
}

TEST(CannonField, WideningShowsOnScreenAtTheNewScale)
{
    Panneau p;
    // A red segment from (0, 50) to (51, 50): the x axis becomes 0..60, so
    // it ends at 51 * 400 / 60 + 40 = 380 instead of 448.
    p.courbes[2]->prolonge(51, 50);
    EXPECT_EQ(p.panneau.x_max, 60);
    EXPECT_EQ(p.panneau.y_max, 100);
    QImage image = p.image();
    EXPECT_EQ(pixel(image, 300, 140), ROUGE);
    EXPECT_NE(pixel(image, 420, 140), ROUGE);

    // y = 123 takes the y axis to 200: the first segment drops to
    // y = 300 - 50 * 250 / 200 - 35 = 203.
    p.courbes[2]->prolonge(60, 123);
    EXPECT_EQ(p.panneau.y_max, 200);
    image = p.image();
    EXPECT_EQ(pixel(image, 300, 203), ROUGE);
    EXPECT_NE(pixel(image, 300, 140), ROUGE);
}

TEST(CannonField, PlaceMapsTheAxisEndsToTheFrameCorners)
{
    CannonField panneau;
    panneau.resize(455, 300);
    EXPECT_EQ(panneau.place(0, 0), QPoint(40, 265));
    EXPECT_EQ(panneau.place(50, 100), QPoint(440, 15));
    EXPECT_EQ(panneau.place(25, 50), QPoint(240, 140));
    EXPECT_EQ(panneau.place(-1, -1), QPoint(32, 267)); // truncation toward zero
}

TEST(CannonField, AnExtremeValueWidensTheAxisOnceAndStaysInsideTheFrame)
{
    Panneau p;
    QSignalSpy redessins(&p.panneau, &CannonField::reDrawing);
    p.courbes[3]->prolonge(2000000000, 10);
    EXPECT_EQ(p.panneau.x_max, INT_MAX);
    EXPECT_EQ(redessins.count(), 1);
    const QPoint bout = p.panneau.place(2000000000, 10);
    EXPECT_GE(bout.x(), 40);
    EXPECT_LE(bout.x(), 455 - 15);

    // The next point needs no wider axis: no replay of the whole panel.
    p.courbes[3]->prolonge(2100000000, 20);
    EXPECT_EQ(p.panneau.x_max, INT_MAX);
    EXPECT_EQ(redessins.count(), 1);
    const QImage image = p.image();
    const QPoint fin = p.panneau.place(2100000000, 20);
    EXPECT_EQ(pixel(image, (bout.x() + fin.x()) / 2, (bout.y() + fin.y()) / 2), BLEU);
}

TEST(CannonField, NegativeValuesAreDrawnBelowTheXAxisAndNeverWidenIt)
{
    Panneau p;
    p.courbes[3]->prolonge(25, -10);
    p.courbes[3]->prolonge(50, -2000000000); // far off the panel: clipped, not wrapped
    EXPECT_EQ(p.panneau.x_max, 50);
    EXPECT_EQ(p.panneau.y_max, 100);
    const QImage image = p.image();
    const QPoint bas = p.panneau.place(25, -10);
    EXPECT_EQ(bas, QPoint(240, 290));        // below the x axis at 265
    EXPECT_EQ(pixel(image, 140, 215), BLEU); // half-way down the first segment
    EXPECT_EQ(pixel(image, 240, 298), BLEU); // the second one falls straight down
}

TEST(CannonField, ACurveNumberAboveSevenDrawsNothing)
{
    Panneau p;
    const QImage avant = p.dessin();
    EXPECT_EQ(p.panneau.trace_segment(8, 0, 0, 50, 100), 0);
    EXPECT_EQ(p.panneau.trace_segment(-1, 0, 0, 50, 100), 0);
    EXPECT_EQ(p.dessin(), avant);
    EXPECT_EQ(p.panneau.trace_segment(7, 0, 0, 50, 100), 1);
    EXPECT_NE(p.dessin(), avant);
}

TEST(CannonField, ResizingRedrawsEveryCurveAtTheNewSizeWithTheSameAxes)
{
    Panneau p;
    p.courbes[0]->prolonge(50, 50); // black, along y = 50 across the frame
    EXPECT_EQ(pixel(p.image(), 200, 140), NOIR);
    p.panneau.resize(255, 150); // 200 x 100 between the axis ends
    const QImage image = p.image();
    EXPECT_EQ(p.panneau.x_max, 50);
    EXPECT_EQ(pixel(image, 150, 150 - 50 - 35), NOIR);
    EXPECT_EQ(image.size(), QSize(255, 150));
}

TEST(Courbe, StartsAt0And50AndStoresAtMost4095Points)
{
    Panneau p;
    Courbe& c = *p.courbes[2];
    EXPECT_EQ(c.nombre_points(), 1);
    EXPECT_EQ(c.point(0).x, 0);
    EXPECT_EQ(c.point(0).y, 50);
    for (int k = 1; k < 4095; ++k)
        c.prolonge(k % 50, 10);
    EXPECT_EQ(c.nombre_points(), 4095);
    EXPECT_EQ(c.point(4094).x, 4094 % 50);

    // A point beyond the cap is neither stored nor drawn.
    const QImage avant = p.dessin();
    c.prolonge(25, 90);
    EXPECT_EQ(c.nombre_points(), 4095);
    EXPECT_EQ(p.dessin(), avant);
}
