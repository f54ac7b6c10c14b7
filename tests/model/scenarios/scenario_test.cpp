// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/scenario.h"

#include <gtest/gtest.h>

#include <climits>

#include "model/groupe.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/echanges_test.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

using Scenarios_ = TestDansDossier;

// Checks how a program number leads to its rules by comparing addresses, so a number without rules
// has to give the shared aucune object itself. A second test plays rounds through Groupe::echange
// and reads the generator's counter before and after, since the counter runs on across rounds and
// only the difference belongs to one of them.
TEST_F(Scenarios_, EachNumberHasItsRulesAndOthersNone)
{
    using namespace scenarios;
    struct Cas {
        int numero;
        const Regles* regles;
    } cas[] = {
        {0, &aucune},
        {1, &aucune},
        {2, &aucune},
        {3, &echange_avec_retour},
        {4, &coalitions},
        {5, &barbe_verte},
        {6, &gene_favorable},
        {7, &parrainage},
        // Past either end of the table.
        {-1, &aucune},
        {8, &aucune},
        {INT_MAX, &aucune},
        {INT_MIN, &aucune},
    };
    for (const Cas& c : cas) {
        const Regles& r = regles_du_programme(c.numero);
        EXPECT_EQ(&r, c.regles) << c.numero;
        // A round calls all three once there is an offer.
        EXPECT_EQ(r.reponse != nullptr, r.offre != nullptr) << c.numero;
        EXPECT_EQ(r.resout != nullptr, r.offre != nullptr) << c.numero;
        EXPECT_EQ(r.partenaire_de_coalition, c.numero == 3 || c.numero == 4) << c.numero;
    }
}

TEST_F(Scenarios_, RoundWithoutExchangeRulesDrawsNothing)
{
    GenesDeTest g(cles_echanges(3));
    Groupe gr(ctx(), -1);
    remplit(gr, {individu({.male = 1}), individu({.male = 0})});
    // Numbers 5 and 6 have rules of their own in the table, yet a round must pass them by like 0,
    // 2, 8 and -1. One draw too many would shift the random sequence for whatever follows.
    for (int numero : {0, 2, 5, 6, 8, -1}) {
        const long long avant = ctx().tirages.nombre();
        gr.echange(numero);
        EXPECT_EQ(ctx().tirages.nombre() - avant, 0) << numero;
        EXPECT_EQ(gr.nb_echanges, 0) << numero;
    }
}
