// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/tirages.h"

#include <cmath>
#include <cstdint>

#include "base/aleatoire.h"
#include "base/erreur.h"

namespace tessara::noyau {

// Supplies sequence numbers, random event counts and integer response curves; apart from the
// counters, which live in the Numeros object, results depend only on the arguments and the
// generator passed in.
int Numeros::numero(int indice, int raz)
{
    if (indice != 0 && indice != 1)
        return -1;
    if (raz)
        compteurs[indice] = -1;
    return ++compteurs[indice];
}

void amplitude_de_bruit_invalide() { erreur("amplitude de bruit"); }

int tirage(Tirages& tirages, int taux)
{
    // Returns before any draw, so a negative rate leaves the generator's sequence where it was.
    if (taux < 0)
        return 0;
    auto x = static_cast<int>((static_cast<std::uint64_t>(tirages.tire()) * (static_cast<std::uint64_t>(taux) + 1)) >>
                              15);
    if (x >= 100)
        return x / 100;
    return tirages.dans(100) < x ? 1 : 0;
}

int reponse_tangente(double pente, double position, double decalage)
{
    // The tangent is 0 at position 0.5, so there only the offset counts: decalage 0.5 gives f =
    // 0.5, returned as 50.
    double t = std::tan((position - 0.5) * 2.3561925);
    double f = pente * t + (3 * decalage - 0.5) * 0.5;
    if (f < 0)
        f = 0;
    if (f > 1)
        f = 1;
    return static_cast<int>(f * 100);
}

int reponse(float x, int type)
{
    double xd = x;
    switch (type) {
    case 1:
        // Without this case, truncation would turn an x just below 1 into 99.
        if (std::fabs(xd - 1) < 0.0001)
            return 100;
        return static_cast<int>(200 / (std::exp(5 * (1 - xd)) + 1));
    case 2:
        return xd < 10 ? static_cast<int>((11 - xd) * (11 - xd)) : 0;
    default:
        return 0;
    }
}

} // namespace tessara::noyau
