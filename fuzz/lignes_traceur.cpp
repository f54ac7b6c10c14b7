// SPDX-License-Identifier: GPL-3.0-or-later
// traceur's line reader on any bytes, with budgets from 1 character up.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "viewer/lecteur_lignes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    if (taille == 0)
        return 0;
    // The first byte chooses the budget, the rest is the file.
    const std::size_t budget = 1 + donnees[0] % 64;
    std::FILE* f = fmemopen(const_cast<std::uint8_t*>(donnees + 1), taille - 1, "r");
    if (!f)
        f = std::tmpfile();
    LecteurLignes l;
    l.commence(f);
    // Every call reads at least one character: the reading ends.
    for (std::size_t appels = 0; l.avance(budget) != LecteurLignes::Etat::fin; ++appels)
        if (appels > taille + 2 || l.nombre() < 0 || l.nombre() > LecteurLignes::NB_VALEURS)
            __builtin_trap();
    std::fclose(f);
    return 0;
}
