// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/tirages.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"

using namespace tessara::noyau;

// Pins exact integer results for the counters, the random draws, the saturating arithmetic and the
// response curves. Draw tests feed chosen raw values through a ScriptTirages tied to a Tirages,
// then check how many were used as well as the result.
TEST(Numero, CountersStartAtOneResetToZeroAndRejectOtherIndexes)
{
    Numeros numeros;
    // Counter 0 is untouched by any earlier test of this program.
    EXPECT_EQ(numeros.numero(0, 0), 1);
    EXPECT_EQ(numeros.numero(0, 0), 2);
    EXPECT_EQ(numeros.numero(0, 0), 3);
    EXPECT_EQ(numeros.numero(1, 1), 0);
    EXPECT_EQ(numeros.numero(1, 0), 1);
    EXPECT_EQ(numeros.numero(2, 0), -1);
    EXPECT_EQ(numeros.numero(-1, 1), -1);
    // Counter 0 stood at 3: neither the reset of counter 1 nor the rejected indexes moved it.
    EXPECT_EQ(numeros.numero(0, 0), 4);
}

TEST(Bruit, DrawScaledToTwiceTheAmplitude)
{
    // The figures fit k = draw * 2 * amplitude / 32768, then a change of k - amplitude percent:
    // 16384 * 20 / 32768 = 10 leaves 200 as it is.
    Tirages t;
    struct Cas {
        int valeur, amplitude, tirage, attendu;
    } cas[] = {
        {200, 10, 0, 180},     // k = 0: -10 %
        {200, 10, 32767, 218}, // k = 19: +9 %
        {200, 10, 16384, 200}, // k = 10
        {-50, 10, 0, -45},
        {77, 0, 32767, 77},            // amplitude 0 keeps the value (a draw is still made)
        {INT_MAX, 50, 32767, INT_MAX}, // +49 % of the largest value: held at the bound
        {INT_MIN, 50, 32767, INT_MIN},
        {INT_MAX, 50, 0, INT_MAX / 2}, // -50 %
    };
    for (const auto& c : cas) {
        ScriptTirages s(t, {c.tirage});
        EXPECT_EQ(bruit(t, c.valeur, c.amplitude), c.attendu) << c.valeur << " " << c.amplitude;
        EXPECT_EQ(s.restants(), 0);
    }
}

using BruitFatal = TestDansDossier;
TEST_F(BruitFatal, AmplitudeOutsideZeroToNinetyNine)
{
    Tirages t;
    EXPECT_FATAL(bruit(t, 10, 100), "amplitude de bruit");
    EXPECT_FATAL(bruit(t, 10, -1), "amplitude de bruit");
}

TEST(Tirage, TwoStages)
{
    // The figures fit x = draw * (rate + 1) / 32768: for rate 250, 26215 gives 200 and 26083 gives
    // 199, hence 2 events and 1.
    Tirages t;
    struct Cas {
        int taux;
        std::initializer_list<int> tirages;
        int attendu;
        int consommes;
    } cas[] = {
        {0, {32767, 0}, 0, 2},      // x = 0, second draw 0 < 0 fails
        {250, {32767}, 2, 1},       // x = 250: whole events only
        {250, {26215}, 2, 1},       // x = 200
        {250, {26083}, 1, 1},       // x = 199
        {50, {32767, 16383}, 1, 2}, // x = 50, second draw 49 < 50
        {50, {32767, 16384}, 0, 2}, // 50 < 50 fails
        {299, {32767}, 2, 1},       // rate 299 gives at most 2
        {-5, {}, 0, 0},
    };
    for (const auto& c : cas) {
        ScriptTirages s(t, c.tirages);
        long long avant = t.nombre();
        int r = tirage(t, c.taux);
        EXPECT_EQ(r, c.attendu) << c.taux;
        // A different number of draws would shift the later ones even where the result is right.
        EXPECT_EQ(t.nombre() - avant, c.consommes) << c.taux;
    }
}

TEST(Proportions, TruncateTowardZeroAndZeroDivisor)
{
    EXPECT_EQ(regle_de_trois(5, 7, 0), 0);
    EXPECT_EQ(regle_de_trois(10, 7, 3), 23);
    EXPECT_EQ(regle_de_trois(-10, 7, 3), -23);
    EXPECT_EQ(pourcentage(-50, 3), -1);
    EXPECT_EQ(pourcentage(250, 40), 100);
    // Past 32 bits the result is held at the bound, never wrapped around.
    struct Cas {
        int a, b, c, attendu;
    } larges[] = {
        {INT_MAX, INT_MAX, 1, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, INT_MAX, 1, INT_MIN},
        {INT_MIN, 1, -1, INT_MAX},
        {INT_MIN, INT_MIN, 100, INT_MAX},
        {100000, 100000, 100, 100000000},
    };
    // The bound applies after the division: 100000 * 100000 passes 32 bits, yet divided by 100 it
    // fits and is exact.
    for (const Cas& c : larges)
        EXPECT_EQ(regle_de_trois(c.a, c.b, c.c), c.attendu) << c.a << " * " << c.b << " / " << c.c;
    EXPECT_EQ(pourcentage(INT_MAX, 150), INT_MAX);
    EXPECT_EQ(somme_saturee(INT_MAX, 1), INT_MAX);
    EXPECT_EQ(somme_saturee(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(somme_saturee(-5, 3), -2);
    EXPECT_EQ(produit_sature(INT_MIN, -1), INT_MAX);
    EXPECT_EQ(produit_sature(-70000, 70000), INT_MIN);
    std::int64_t somme = INT64_MAX - 1;
    cumule(somme, 5);
    EXPECT_EQ(somme, INT64_MAX);
    // The excess cut off by the previous call is not remembered, so this counts down from the
    // bound itself.
    cumule(somme, -5);
    EXPECT_EQ(somme, INT64_MAX - 5);
}

TEST(ReponseTangente, CentreAndClipping)
{
    EXPECT_EQ(reponse_tangente(0.3, 0.5, 0.5), 50);
    EXPECT_EQ(reponse_tangente(7.0, 0.5, 0.5), 50);
    EXPECT_EQ(reponse_tangente(1.0, 0.5, 0.0), 0);   // f = -0.25
    EXPECT_EQ(reponse_tangente(1.0, 1.0, 1.0), 100); // clipped at 1
    // The sum is about 0.5668, cut to 56 and not rounded to 57.
    EXPECT_EQ(reponse_tangente(0.1, 0.75, 0.5), 56); // 0.1 * tan(0.589) + 0.5
}

TEST(Reponse, LogisticAndRankCurves)
{
    // The figures fit 200 / (1 + exp(-5 * (x - 1))), truncated, except close to 1: 0.99995 would
    // give 99 but counts as 1.
    EXPECT_EQ(reponse(1.0f, 1), 100);
    EXPECT_EQ(reponse(0.99995f, 1), 100);
    EXPECT_EQ(reponse(0.99f, 1), 97);
    EXPECT_EQ(reponse(0.0f, 1), 1);
    EXPECT_EQ(reponse(3.0f, 1), 199);
    // These fit (11 - x) squared, truncated: 2.9 gives 65.61, so 65. At 10 the result is 0, not 1.
    EXPECT_EQ(reponse(1.0f, 2), 100);
    EXPECT_EQ(reponse(2.0f, 2), 81);
    EXPECT_EQ(reponse(9.0f, 2), 4);
    EXPECT_EQ(reponse(0.0f, 2), 121);
    EXPECT_EQ(reponse(2.9f, 2), 65);
    EXPECT_EQ(reponse(10.0f, 2), 0);
    // A curve number other than 1 or 2, here 3, gives 0.
    EXPECT_EQ(reponse(1.0f, 3), 0);
}
