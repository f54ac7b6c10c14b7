// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/aleatoire.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tessara::noyau;

// Checks the random draws for repeatability and for agreement between the different ways of
// drawing. The usual method is to seed two runs alike, draw one by one in the first and by another
// route in the second (a skip, a bulk fill, a series), then compare the next draw, which differs
// if the route used up too many or too few. Where an exact result is wanted, ScriptTirages
// supplies the draws.
TEST(Aleatoire, SameSeedSameDrawsAndEveryDrawIsFifteenBits)
{
    Tirages t;
    auto suite = [&t](std::uint32_t g) {
        t.seme(g);
        std::vector<int> v;
        for (int i = 0; i < 2000; ++i)
            v.push_back(t.tire());
        return v;
    };
    auto a = suite(42), b = suite(42), c = suite(43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    std::set<int> vus(a.begin(), a.end());
    EXPECT_GE(*vus.begin(), 0);
    EXPECT_LE(*vus.rbegin(), ALEA_MAX);
    // Among 32768 possible values, 2000 even draws repeat about 60 times, so 1800 distinct ones
    // leaves a wide margin.
    EXPECT_GT(vus.size(), 1800u);
}

TEST(Aleatoire, GeneratorMatchesThePublishedPcg32Sequence)
{
    // The reference demo of PCG32 seeded with (42, 54).
    Pcg32 g;
    g.seme(42u, 54u);
    const std::uint32_t attendus[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (std::uint32_t a : attendus)
        EXPECT_EQ(g.suivant(), a);
}

TEST(Aleatoire, ScaledDrawCoversZeroToNMinusOneEvenAbove65535)
{
    Tirages t;
    ScriptTirages s(t, {0, 32767, 32767, 16384});
    // The expected values follow draw * n / 32768 rounded down: 32767 * 100000 / 32768 gives
    // 99996. That product, 3276700000, does not fit a signed 32-bit int, so narrow arithmetic
    // would fail here.
    EXPECT_EQ(t.dans(100), 0);
    EXPECT_EQ(t.dans(100), 99);
    EXPECT_EQ(t.dans(100000), 99996);
    EXPECT_EQ(t.dans(100000), 50000);
}

TEST(Aleatoire, ScriptComesFirstThenTheGeneratorAndDrawsAreCounted)
{
    Tirages t;
    long long avant = t.nombre();
    ScriptTirages s(t, {7, 8});
    EXPECT_EQ(t.tire(), 7);
    EXPECT_EQ(s.restants(), 1);
    EXPECT_EQ(t.tire(), 8);
    int libre = t.tire();
    EXPECT_GE(libre, 0);
    EXPECT_LE(libre, ALEA_MAX);
    // Two scripted draws and one from the generator all count.
    EXPECT_EQ(t.nombre() - avant, 3);
}

TEST(Aleatoire, ClockSeedsFitAGraineValueAndDiffer)
{
    std::set<std::uint32_t> graines;
    for (int i = 0; i < 50; ++i) {
        auto g = graine_horloge();
        EXPECT_LE(g, 0x7FFFFFFFu);
        graines.insert(g);
    }
    // A few equal seeds among the 50 are tolerated.
    EXPECT_GT(graines.size(), 45u);
}

TEST(Aleatoire, SkippedAndBulkDrawsLeaveTheSequenceWhereSingleDrawsWould)
{
    Tirages t;
    for (int n : {0, 1, 2, 7, 100, 210, 1000}) {
        SCOPED_TRACE(n);
        t.seme(9);
        for (int i = 0; i < n; ++i)
            t.tire();
        const int suivant = t.tire();

        t.seme(9);
        long long avant = t.nombre();
        t.saute(n);
        EXPECT_EQ(t.nombre() - avant, n);
        EXPECT_EQ(t.tire(), suivant);

        t.seme(9);
        // One element more than needed, so the buffer is not empty when n is 0.
        std::vector<unsigned char> octets(static_cast<std::size_t>(n) + 1);
        t.octets(octets.data(), n, 14);
        EXPECT_EQ(t.tire(), suivant);
        t.seme(9);
        // Each byte holds the draw shifted right by 14, which for fifteen bits is the top one:
        // 16383 gives 0, 16384 gives 1.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(octets[static_cast<std::size_t>(i)], t.tire() >> 14);
    }
    // Scripted draws are consumed, not skipped over.
    ScriptTirages s(t, {1, 2, 3});
    t.saute(2);
    EXPECT_EQ(t.tire(), 3);
}

TEST(Aleatoire, ASeriesDrawsWhatTheRunsDrawsWouldAndLeavesThemThere)
{
    Tirages reference(31);
    Tirages t(31);
    reference.tire();
    t.tire();
    for (int n : {0, 1, 40, 1000}) {
        SCOPED_TRACE(n);
        {
            // The inner block ends the series before t is counted and drawn from again.
            SerieDeTirages serie(t);
            for (int i = 0; i < n; ++i) {
                const int borne = 1 + i % 70000;
                EXPECT_EQ(serie.dans(borne), reference.dans(borne));
            }
        }
        EXPECT_EQ(t.nombre(), reference.nombre());
        EXPECT_EQ(t.tire(), reference.tire());
    }
    EXPECT_FALSE(t.scripte());
    ScriptTirages s(t, {5});
    EXPECT_TRUE(t.scripte());
}
