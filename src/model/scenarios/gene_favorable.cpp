// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario 6, the favourable gene: each year an individual gains vitality
// from its own "favorable" gene and from the group's mean of that gene.
// No exchanges.
//
// Free parameters: bonus_favorable (own bonus at a full gene), bonus_de_groupe
// (at a full group mean).

#include "genetics/table_genes.h"
#include "model/groupe.h"
#include "model/scenarios/part_du_gene.h"
#include "model/scenario.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"

namespace tessara::noyau {

namespace {

int bonus_individuel(const Individu& i, const Contexte& c)
{
    return scenarios::part_du_gene(libres::bonus_favorable(c.p), i, GENE_FAVORABLE, c.genes);
}

int bonus_de_groupe(const Groupe& g, const Contexte& c)
{
    if (g.nombre == 0)
        return 0;
    int l = c.genes.locus_du_gene(GENE_FAVORABLE);
    int max = c.genes.valeur_max(l);
    double moyenne = g.stat_genes.somme(l) / g.nombre;
    return max != 0 ? static_cast<int>(libres::bonus_de_groupe(c.p) * (moyenne / max)) : 0;
}

} // namespace

const scenarios::Regles scenarios::gene_favorable = {
    .bonus_individuel = bonus_individuel,
    .bonus_de_groupe = bonus_de_groupe,
};

} // namespace tessara::noyau
