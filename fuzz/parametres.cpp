// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter reader with its range checks, then the gene table laid out
// from what it accepted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fin_erreur.h"
#include "genetics/table_genes.h"
#include "base/parametres.h"

using namespace tessara::noyau;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    installe_fin_erreur();
    Parametres p;
    try {
        p.lit_texte(std::string_view(reinterpret_cast<const char*>(donnees), taille));
        TableGenes genes;
        genes.declare(p);
        // What the table promises every later reader.
        if (p.longueur_genome < 0 || p.longueur_genome > 210)
            __builtin_trap();
        for (int l = 0; l < TableGenes::NB_LOCI; ++l)
            if (genes.debut(l) < 0 || genes.fin(l) >= 210)
                __builtin_trap();
    } catch (const ErreurFatale&) {
    }
    drapeau_erreur = 0;
    return 0;
}
