// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario 5, the green beard: an individual whose "preference barbe verte"
// gene is actif takes as a mate only one whose "barbe verte" gene is actif.
// No exchanges and no free parameter.

#include "genetics/genes.h"
#include "model/individu.h"
#include "model/scenario.h"

namespace tessara::noyau {

namespace {

bool accepte(const Individu& i, const Individu& autre, const Contexte& c)
{
    return !gene_actif(i.genome, GENE_PREF_BARBE_VERTE, c.genes) || gene_actif(autre.genome, GENE_BARBE_VERTE, c.genes);
}

} // namespace

const scenarios::Regles scenarios::barbe_verte = {
    .accepte = accepte,
};

} // namespace tessara::noyau
