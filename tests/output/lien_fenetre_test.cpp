// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/lien_fenetre.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/dossier_temporaire.h"
#include "support/fatal.h"

using namespace tessara::noyau;

namespace {
// Window with a period the tests can set at will, which keeps the points and names it is given for
// comparison.
struct FausseFenetre : FenetreTrace {
    int periode_fenetre = 1;
    std::vector<std::vector<int>> points;
    int periode() const override { return periode_fenetre; }
    void fixe_periode(int p) override { periode_fenetre = p; }
    int ajoute_point(int c, int x, int y) override
    {
        points.push_back({c, x, y});
        // Curves above 7 are answered with 0 but recorded all the same, so a test sees what Trace
        // passed on.
        return c <= 7;
    }
    void debut_photo(int, int) override {}
    void ligne_photo(const unsigned char*, int) override {}
    int lance_boucle(int) override { return 1; }
    std::vector<std::pair<int, std::string>> noms;
    void nomme_courbe(int c, const std::string& nom) override { noms.emplace_back(c, nom); }
};
} // namespace

TEST(Trace, CurveNamesReachTheWindowByCurveNumberEmptyOnesSkipped)
{
    FausseFenetre f;
    Trace t;
    // These names are not kept for later: the window attached next receives only those of the
    // second call.
    t.nomme_courbes({"a", "b"}); // no window yet: nothing to name
    t.attache_fenetre(&f);
    t.nomme_courbes({"", "score max", "", "score moyen"});
    EXPECT_EQ(f.noms, (std::vector<std::pair<int, std::string>>{{1, "score max"}, {3, "score moyen"}}));
}

TEST(Trace, OnlyTicksThatAreMultiplesOfThePeriodArePlottedAtTheTickNumber)
{
    FausseFenetre f;
    Trace t;
    t.attache_fenetre(&f);
    t.fixe_periode(25, 1);
    EXPECT_EQ(f.periode_fenetre, 25);
    for (int tick = 1; tick <= 75; ++tick) {
        // The advance comes before the points, so they are placed at the tick just counted. Ticks
        // 25, 50 and 75 pass two points each, six in all, and index 4 is curve 3 at tick 75.
        EXPECT_EQ(t.avance(), 25);
        t.point_courbe(3, tick * 10);
        t.point_courbe(12, 1); // passed on; the window ignores it
    }
    ASSERT_EQ(f.points.size(), 6u);
    EXPECT_EQ(f.points[0], (std::vector<int>{3, 25, 250}));
    EXPECT_EQ(f.points[1], (std::vector<int>{12, 25, 1}));
    EXPECT_EQ(f.points[4], (std::vector<int>{3, 75, 750}));
}

TEST(Trace, PeriodFollowsTheWindowAndIsNeverZero)
{
    FausseFenetre f;
    Trace t;
    t.attache_fenetre(&f);
    // The period is changed in the window itself, not through t, which has to read it again at
    // each advance.
    f.periode_fenetre = 1;
    EXPECT_EQ(t.avance(), 1);
    t.point_courbe(0, 5);
    EXPECT_EQ(f.points.size(), 1u);
    // A period of 0 from the window counts as 1, and the tick is still counted.
    f.periode_fenetre = 0;
    EXPECT_EQ(t.avance(), 1);
    EXPECT_EQ(t.compteur(), 2);
}

TEST(Trace, WithoutWindowPointsAreDropped)
{
    Trace t;
    EXPECT_EQ(t.fenetre_active(), 0);
    t.fixe_periode(0, 1);
    EXPECT_EQ(t.avance(), 1);
    t.point_courbe(0, 1); // nothing to draw on, nothing fails
    EXPECT_EQ(t.lance(0), 1);
}

using TraceFatal = TestDansDossier;
TEST_F(TraceFatal, ZeroPeriodWhenAPointArrives)
{
    FausseFenetre f;
    Trace t;
    t.attache_fenetre(&f);
    t.fixe_periode(0, 0);
    // No advance comes first, which would bring the period back to 1, so the point meets the zero
    // itself.
    EXPECT_FATAL(t.point_courbe(0, 1), "trace: periode nulle");
}

TEST_F(TraceFatal, WindowAskedForWithoutADisplayLayer)
{
    // The constructor itself ends the process, so the object is built inside the check. Mode 5
    // asks for a window, mode 4 does not.
    EXPECT_FATAL(Trace("run", 5), MESSAGE_SANS_AFFICHAGE);
    Trace sans("run", 4);
    EXPECT_EQ(sans.fenetre_active(), 0);
}
