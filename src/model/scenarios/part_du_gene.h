// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What most rules offer, return or gain: an amount scaled by one of the
// individual's genes.

#include "genetics/genes.h"
#include "model/individu.h"
#include "base/tirages.h"

namespace tessara::noyau {

namespace scenarios {

// `valeur` scaled by i's gene of this type over its maximum, 0 when the
// maximum is 0.
inline int part_du_gene(int valeur, const Individu& i, int type, const TableGenes& genes)
{
    const int locus = genes.locus_du_gene(type);
    return regle_de_trois(valeur, i.genome.loci[locus].valeur, genes.valeur_max(locus));
}

} // namespace scenarios

} // namespace tessara::noyau
