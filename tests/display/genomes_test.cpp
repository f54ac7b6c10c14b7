// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/genomes.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include <vector>

#include "display/outils_fenetre.h"

namespace {

// Draws small pictures into a Genomes window and compares the grabbed image with the expected
// colours, or the window with the expected size. A picture starts with nouvelle_image, then
// ajoute_ligne fills it from the top, one row per call. FOND is the bare window ground, FOND_IMAGE
// a zero cell of the picture and TRAIT a non-zero one.
const QColor FOND(240, 181, 84);
const QColor FOND_IMAGE(250, 250, 250);
const QColor TRAIT(100, 10, 16);

// Modulo 5, 7i + 3j equals 2(i - j), so the lit pixels form diagonals five columns apart, and a
// picture shifted by a single row or column no longer matches.
bool allume(int i, int j) { return (i * 7 + j * 3) % 5 == 0 || i == j; }

} // namespace

TEST(Genomes, APictureIsShownScaledToTheWholeWindow)
{
    // 64 x 20 in a window of 128 x 40: every picture pixel is a 2 x 2 block.
    Genomes g(nullptr, "genomes", QPoint(0, 0), Genomes::DRAPEAUX);
    g.resize(128, 40);
    g.nouvelle_image(64, 20, 0);
    std::vector<unsigned char> ligne(64);
    for (int j = 0; j < 20; ++j) {
        // Lit cells take values from 1 to 64, yet all must come out as TRAIT: only zero or
        // non-zero matters here.
        for (int i = 0; i < 64; ++i)
            ligne[i] = allume(i, j) ? static_cast<unsigned char>(1 + i) : 0;
        g.ajoute_ligne(ligne.data(), 64);
    }
    // Lines beyond the picture's height fall outside it.
    std::vector<unsigned char> plein(64, 1);
    g.ajoute_ligne(plein.data(), 64);
    g.ajoute_ligne(plein.data(), 64);
    g.ajoute_ligne(nullptr, 0);
    // 20 rows plus the two surplus ones; the closing null row of length 0 is not counted.
    EXPECT_EQ(g.ligne, 22);

    const QImage image = image_de(g);
    ASSERT_EQ(image.size(), QSize(128, 40));
    int differences = 0;
    // Window pixel (12, 2) falls on cell (6, 1): 42 + 3 = 45, a multiple of 5, so TRAIT is
    // expected.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 128; ++x)
            differences += pixel(image, x, y) != (allume(x / 2, y / 2) ? TRAIT : FOND_IMAGE);
    EXPECT_EQ(differences, 0);
}

TEST(Genomes, WithoutAPictureOrWithAnEmptyOneOnlyTheGroundShows)
{
    struct Cas {
        int largeur;
        int hauteur;
    } cas[] = {{-1, -1}, {64, 0}, {0, 20}, {0, 0}}; // -1: no picture at all
    for (const Cas& c : cas) {
        Genomes g(nullptr, "genomes", QPoint(0, 0), Genomes::DRAPEAUX);
        g.resize(80, 60);
        if (c.largeur >= 0) {
            // A population that died out: a picture with no rows, then its end.
            g.nouvelle_image(c.largeur, c.hauteur, 1);
            unsigned char un = 1;
            g.ajoute_ligne(&un, 1);
            g.ajoute_ligne(nullptr, 0);
        }
        const QImage image = image_de(g);
        int autres = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                autres += pixel(image, x, y) != FOND;
        EXPECT_EQ(autres, 0) << c.largeur << " x " << c.hauteur;
    }
}

TEST(Genomes, TheFirstPictureSizesTheWindowLaterOnesAreScaledToIt)
{
    Genomes g(nullptr, "genomes", QPoint(0, 0), Genomes::DRAPEAUX);
    g.resize(300, 300);
    g.nouvelle_image(90, 40, 1);
    EXPECT_EQ(g.size(), QSize(90, 40));
    g.nouvelle_image(45, 10, 0);
    EXPECT_EQ(g.size(), QSize(90, 40));
    EXPECT_EQ(g.image.size(), QSize(45, 10));
    g.nouvelle_image(10, 10, 1); // never below the minimum of 20 x 30
    EXPECT_EQ(g.size(), QSize(20, 30));
}

TEST(Genomes, ZoomKeysResizeTheWindowByATenth)
{
    Genomes g(nullptr, "genomes", QPoint(0, 0), Genomes::DRAPEAUX);
    g.resize(200, 150);
    ASSERT_TRUE(active(g));
    QTest::keyClick(&g, Qt::Key_Plus);
    EXPECT_EQ(g.size(), QSize(220, 165));
    QTest::keyClick(&g, Qt::Key_Minus);
    // 220 / 1.1 gives back 200, with a pixel allowed for truncation; shrinking by a factor of 0.9
    // would give 198 and fail.
    EXPECT_LE(std::abs(g.width() - 200), 1);
    EXPECT_LE(std::abs(g.height() - 150), 1);
    const QSize avant = g.size();
    QTest::keyClick(&g, Qt::Key_Z);
    EXPECT_EQ(g.size(), QSize(static_cast<int>(avant.width() * 1.1), static_cast<int>(avant.height() * 1.1)));
}

TEST(Genomes, ClosingThroughTheWindowSystemAnnouncesItTwiceAndDeletesTheWindow)
{
    QPointer<Genomes> g = new Genomes(nullptr, "genomes", QPoint(0, 0), Genomes::DRAPEAUX);
    g->show();
    int annonces = 0;
    QObject::connect(g, &Genomes::mourant, [&] { ++annonces; });
    g->close();
    EXPECT_EQ(annonces, 1); // closeEvent
    // close() leaves the deletion as a pending event, so the window outlives it until this call.
    supprime_differes();
    EXPECT_TRUE(g.isNull());
    EXPECT_EQ(annonces, 2); // and the destructor
}
