#include "base/tirages.h"

#include <cmath>
#include <cstdint>

#include "base/aleatoire.h"
#include "base/erreur.h"

namespace tessara::noyau {

int Numeros::numero(int indice, int raz)
{
    if (indice != 0 && indice != 1)
        return -1;
    if (raz)
        compteurs[indice] = -1;
    return ++compteurs[indice];
}

int bruit(Tirages& tirages, int valeur, int amplitude)
{
    if (amplitude >= 100 || amplitude < 0)
        erreur("amplitude de bruit");
    int k = tirages.dans(2 * amplitude);
    return sature(static_cast<std::int64_t>(k - amplitude + 100) * valeur / 100);
}

int tirage(Tirages& tirages, int taux)
{
    if (taux < 0)
        return 0;
    auto x = static_cast<int>((static_cast<std::uint64_t>(tirages.tire()) * (static_cast<std::uint64_t>(taux) + 1)) >>
                              15);
    if (x >= 100)
        return x / 100;
    return tirages.dans(100) < x ? 1 : 0;
}

int regle_de_trois(int a, int b, int c)
{
    if (c == 0)
        return 0;
    return sature(static_cast<std::int64_t>(a) * b / c);
}

int pourcentage(int a, int p) { return regle_de_trois(a, p, 100); }

int reponse_tangente(double pente, double position, double decalage)
{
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
