// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parameters of the exchange tests, for the group's rounds and for each
// scenario's rules.

#include "base/aleatoire.h"
#include "genetics/table_genes.h"
#include "model/scenario.h"
#include "support/parametres_test.h"

using namespace tessara::noyau;

// Social simulation under `scenario`, with "sexe" bit 0, then two-bit genes:
// temoin 1-2, emetteur1 3-4, emetteur2 5-6, recepteur1 7-8, recepteur2 9-10,
// coalition 11-12 (L = 13); `autres` come after.
inline Cles cles_echanges(int scenario, const Cles& autres = {})
{
    Cles c = {{"simulation", 2}, {"scenario", scenario}, {"surface_gene", 2}, {"locus1", 1}, {"locus2", 2}, {"locus3", 12}, {"locus4", 13}, {"locus5", 14}, {"locus6", 15}, {"locus7", 18}};
    c.insert(c.end(), autres.begin(), autres.end());
    return c;
}

// What a round of exchanges hands each rule: the test's context.
inline const Contexte& contexte() { return ctx(); }
