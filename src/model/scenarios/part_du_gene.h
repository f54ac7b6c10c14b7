#pragma once
// What most rules offer, return or gain: an amount scaled by one of the
// individual's genes.

#include "genetics/genes.h"
#include "model/individu.h"
#include "base/tirages.h"

namespace scenarios {

// `valeur` scaled by i's gene of this type over its maximum, 0 when the
// maximum is 0.
inline int part_du_gene(int valeur, const Individu& i, int type)
{
    return regle_de_trois(valeur, valeur_gene(i.genome, type), max_gene(i.genome, type));
}

} // namespace scenarios
