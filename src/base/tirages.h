// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws, proportions and response curves shared by the model.

#include <climits>
#include <cstdint>

#include "base/aleatoire.h"

namespace tessara::noyau {

// The nearest 32-bit value: amounts and scores computed wide are stored in
// the model's ints. Values that fit come back unchanged, so a run whose
// arithmetic never leaves 32 bits gives exactly what it always gave; one
// that would overflow is held at the bound instead of wrapping around.
constexpr int sature(std::int64_t v)
{
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN
                                               : static_cast<int>(v);
}
// a + b and a * b held at the 32-bit bounds.
constexpr int somme_saturee(int a, int b) { return sature(static_cast<std::int64_t>(a) + b); }
constexpr int produit_sature(int a, int b) { return sature(static_cast<std::int64_t>(a) * b); }
// somme += x, held at the 64-bit bounds: a year's gains add up one exchange
// at a time, as many as the rounds and members ask for.
inline void cumule(std::int64_t& somme, std::int64_t x)
{
    if (__builtin_add_overflow(somme, x, &somme))
        somme = x < 0 ? INT64_MIN : INT64_MAX;
}

// A run's sequence counters 0 (group numbers) and 1 (alliance numbers).
struct Numeros {
    // The next number of counter `indice`, after a reset when `raz`. The
    // first number of a counter never reset is 1; the first after a reset
    // is 0. An index other than 0 and 1 gives -1.
    int numero(int indice, int raz);

    int compteurs[2] = {0, 0};
};

[[noreturn]] void amplitude_de_bruit_invalide();

// `valeur` blurred by a random percentage within +/- `amplitude` (held at
// the 32-bit bounds). An amplitude of 100 or more, or below 0, is fatal
// ("amplitude de bruit"). Inline, as the two below: every exchange asks.
inline int bruit(Tirages& tirages, int valeur, int amplitude)
{
    if (amplitude >= 100 || amplitude < 0)
        amplitude_de_bruit_invalide();
    int k = tirages.dans(2 * amplitude);
    return sature(static_cast<std::int64_t>(k - amplitude + 100) * valeur / 100);
}

// A number of events drawn from a rate in hundredths: whole hundreds are
// certain events, the rest a chance of one more. A negative rate gives 0.
int tirage(Tirages& tirages, int taux);

// a * b / c, truncated, held at the 32-bit bounds; 0 when c is 0.
inline int regle_de_trois(int a, int b, int c)
{
    if (c == 0)
        return 0;
    return sature(static_cast<std::int64_t>(a) * b / c);
}

// a * p / 100, truncated toward zero, held at the 32-bit bounds.
inline int pourcentage(int a, int p) { return regle_de_trois(a, p, 100); }

// Tangent-shaped response of a position in [0, 1], shifted by an offset,
// clipped to [0, 1] and given in percent.
int reponse_tangente(double pente, double position, double decalage);

// Type 1: logistic curve centred on 1 (100 at x = 1, up to 199 above);
// type 2: rank curve (11 - x)^2 below 10, else 0. Other types give 0.
int reponse(float x, int type);

} // namespace tessara::noyau
