// SPDX-License-Identifier: GPL-3.0-or-later
// A program that embeds tessara keeps its own names: a function `erreur`, a
// generator's `tire`, a `Trace` class, a `drapeau_erreur` of its own live
// beside the core's without meeting them at link time, and the run's fatal
// errors still take the core's road.

#include "tessara/tessara.h"

#include <gtest/gtest.h>

#include <string>

#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

// The embedding program's own names, with the very signatures the core uses.
int erreurs_du_programme = 0;
int drapeau_erreur = 0;
void erreur(const std::string&, const char*, void*) { ++erreurs_du_programme; }
int tire() { return 4; }
struct Trace {
    int periode = 7;
};

namespace {

using Noms = TestDansDossier;

TEST_F(Noms, AnEmbeddingProgramsOwnErreurTireAndTraceStayItsOwn)
{
    ecrit_fichier("court.tso", "simulation 2\n");
    try {
        tessara::Simulation s(tessara::Parametres::depuis_fichier("court.tso"), "run");
        FAIL() << "an incomplete file ran";
    } catch (const tessara::Erreur&) {
    }
    EXPECT_EQ(erreurs_du_programme, 0);
    EXPECT_EQ(drapeau_erreur, 0);

    erreur("du programme", nullptr, nullptr);
    EXPECT_EQ(erreurs_du_programme, 1);
    EXPECT_EQ(tire(), 4);
    EXPECT_EQ(Trace{}.periode, 7);
}

} // namespace
