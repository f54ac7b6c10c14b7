// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/disciples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/tirages.h"
#include "output/sorties.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace {

// The alliance counter of the records these tests number.
Numeros numeros;

// Keys of a patron's disciples, list order.
std::vector<int> cles(Parrainage& p)
{
    std::vector<int> v;
    if (p.disciples->premier())
        do
            v.push_back(static_cast<Disciple*>(p.disciples->courant())->cle);
        while (p.disciples->suivant());
    return v;
}

// The alliance file, as the run's outputs write it, of a group whose
// members hold these records.
void fichier_alliances(const std::vector<Parrainage*>& membres)
{
    Sorties sorties;
    const int nombre = static_cast<int>(membres.size());
    debut_alliances(nombre, numeros, sorties);
    for (Parrainage* m : membres)
        m->rapporte_alliances(numeros, sorties);
    fin_alliances(nombre, numeros, sorties);
}

} // namespace

using Disciples_ = TestDansDossier;

TEST_F(Disciples_, SmallestKeyFollowsAddsAndRemovals)
{
    Parrainage patron;
    Parrainage a, b, c;
    EXPECT_EQ(patron.disciples->cle_min, 100);
    a.prend_parrain(&patron, 1, 40, 0);
    b.prend_parrain(&patron, 1, 70, 0);
    EXPECT_EQ(patron.disciples->cle_min, 40);
    a.quitte_parrain(0);
    EXPECT_EQ(patron.disciples->cle_min, 70);
    b.quitte_parrain(0);
    EXPECT_EQ(patron.disciples->cle_min, 100);
    // A key above 100 never raises it.
    c.prend_parrain(&patron, 1, 120, 0);
    EXPECT_EQ(patron.disciples->cle_min, 100);
}

TEST_F(Disciples_, BeyondCapacityOnlyAKeyAboveTheSmallestIsAccepted)
{
    Parrainage patron;
    patron.reinitialise(0, 2);
    Parrainage a, b, c;
    EXPECT_EQ(patron.peut_accueillir(0), 1);
    a.prend_parrain(&patron, 5, 30, 0);
    EXPECT_EQ(patron.peut_accueillir(0), 1);
    b.prend_parrain(&patron, 5, 50, 0);
    EXPECT_EQ(patron.peut_accueillir(30), 0);
    EXPECT_EQ(patron.peut_accueillir(31), 1);
    c.prend_parrain(&patron, 5, 31, 0);
    EXPECT_EQ(patron.nb_disciples(), 3);
    EXPECT_EQ(cles(patron), (std::vector<int>{31, 50, 30})); // newest first
}

TEST_F(Disciples_, ChangingPatronMovesTheAmountOfTheNewLink)
{
    Parrainage a, b, suiveur, autre;
    a.reinitialise(100, 5);
    b.reinitialise(200, 5);
    autre.prend_parrain(&b, 1, 60, 0);
    suiveur.prend_parrain(&a, 7, 15, 15);
    EXPECT_EQ(a.apport, 115);
    EXPECT_FALSE(suiveur.offre_depassee(7));
    EXPECT_TRUE(suiveur.offre_depassee(8));

    EXPECT_EQ(suiveur.prend_parrain(&b, 9, 20, 20), &b);
    EXPECT_EQ(a.apport, 95);
    EXPECT_EQ(b.apport, 220);
    EXPECT_EQ(a.nb_disciples(), 0);
    EXPECT_EQ(cles(b), (std::vector<int>{20, 60}));
    EXPECT_EQ(suiveur.parrain, &b);
    EXPECT_EQ(suiveur.offre, 9);

    // Without a patron, leaving changes nothing.
    Parrainage seul;
    seul.reinitialise(30, 1);
    seul.quitte_parrain(10);
    EXPECT_EQ(seul.parrain, nullptr);
    EXPECT_EQ(seul.apport, 30);
}

TEST_F(Disciples_, TeardownAndResetDetachBothSides)
{
    Parrainage patron;
    patron.reinitialise(50, 3);
    auto suiveur = std::make_unique<Parrainage>();
    Parrainage a, b;
    suiveur->prend_parrain(&patron, 4, 10, 10);
    a.prend_parrain(&patron, 4, 20, 0);
    // A follower that dies leaves its patron, which keeps what it brought.
    suiveur.reset();
    EXPECT_EQ(cles(patron), (std::vector<int>{20}));
    EXPECT_EQ(patron.apport, 60);
    EXPECT_EQ(patron.disciples->cle_min, 20);

    // A patron that dies releases its followers.
    {
        Parrainage mourant;
        b.prend_parrain(&mourant, 3, 1, 1);
    }
    EXPECT_EQ(b.parrain, nullptr);
    EXPECT_EQ(b.offre, 0);

    // The yearly reset drops every link.
    b.prend_parrain(&a, 2, 5, 5);
    a.numero_alliance(numeros);
    a.reinitialise(8, 1);
    EXPECT_EQ(a.parrain, nullptr);
    EXPECT_EQ(b.parrain, nullptr);
    EXPECT_EQ(a.nb_disciples(), 0);
    EXPECT_EQ(a.apport, 8);
    EXPECT_EQ(a.capacite, 1);
    EXPECT_EQ(patron.nb_disciples(), 0);
    EXPECT_EQ(patron.apport, 60); // left with an amount of 0
    numeros.numero(1, 1);
    EXPECT_EQ(a.numero_alliance(numeros), 1); // drawn again
}

TEST_F(Disciples_, LinkMisuseIsFatal)
{
    EXPECT_FATAL(
        {
            Parrainage p;
            p.prend_parrain(nullptr, 1, 1, 1);
        },
        "on donne un parrain nul");
    EXPECT_FATAL(
        {
            Parrainage p;
            Parrainage q;
            p.disciples->retire(&q);
        },
        "recherche disciple dans liste vide");
    EXPECT_FATAL(
        {
            Parrainage p;
            Parrainage q;
            Parrainage r;
            q.prend_parrain(&p, 1, 1, 1);
            p.disciples->retire(&r);
        },
        "disciple inconnu");
}

TEST_F(Disciples_, AllianceNumbersAreDrawnOnceFromCounterOne)
{
    Parrainage a, b;
    numeros.numero(1, 1);
    EXPECT_EQ(b.numero_alliance(numeros), 1);
    EXPECT_EQ(a.numero_alliance(numeros), 2);
    EXPECT_EQ(b.numero_alliance(numeros), 1);
    EXPECT_EQ(numeros.numero(1, 0), 3);
}

TEST_F(Disciples_, AllianceFileNumbersFollowersBeforeTheirPatron)
{
    Parrainage m1, m2, m3;
    m2.prend_parrain(&m1, 1, 10, 0);
    m3.prend_parrain(&m1, 1, 10, 0);
    fichier_alliances({&m1, &m2, &m3});
    // Three individuals numbered in a group of three: the size stays.
    EXPECT_EQ(lit_fichier("alliance.gaj"), "3   \n2 1;\n2 3;\n");
    EXPECT_EQ(m3.numero_alliance(numeros), 1);
    EXPECT_EQ(m1.numero_alliance(numeros), 2);

    // A second file in the same year keeps the numbers and draws none.
    fichier_alliances({&m1, &m2, &m3});
    EXPECT_EQ(lit_fichier("alliance.gaj"), "0   \n2 1;\n2 3;\n");
}

TEST_F(Disciples_, AllianceFileHeaderCountsTheNumberedIndividuals)
{
    // Nobody has a disciple: "5   " becomes "0  " over its start.
    {
        std::vector<std::unique_ptr<Parrainage>> groupe;
        std::vector<Parrainage*> membres;
        for (int i = 0; i < 5; ++i) {
            groupe.push_back(std::make_unique<Parrainage>());
            membres.push_back(groupe.back().get());
        }
        fichier_alliances(membres);
        EXPECT_EQ(lit_fichier("alliance.gaj"), "0   \n");
    }

    // A patron alone in its group with followers from elsewhere.
    struct Cas {
        int suiveurs;
        std::string entete;
    };
    for (const Cas& c : {Cas{2, "3   "}, Cas{9, "10  "}, Cas{99, "100  "}}) {
        SCOPED_TRACE(c.suiveurs);
        Parrainage patron;
        std::vector<std::unique_ptr<Parrainage>> ailleurs;
        for (int i = 0; i < c.suiveurs; ++i) {
            ailleurs.push_back(std::make_unique<Parrainage>());
            ailleurs.back()->prend_parrain(&patron, 1, 1, 0);
        }
        fichier_alliances({&patron});
        const auto l = lignes(lit_fichier("alliance.gaj"));
        ASSERT_EQ(l.size(), static_cast<std::size_t>(c.suiveurs) + 1);
        // The count, never over the line end; then every pair line intact.
        EXPECT_EQ(l[0], c.entete);
        EXPECT_EQ(l[1], "2 1;");
        for (int i = 2; i <= c.suiveurs; ++i)
            EXPECT_EQ(l[i], "2 " + std::to_string(i + 1) + ";");
    }
}

TEST_F(Disciples_, AllianceFileThatCannotBeOpenedIsFatal)
{
    std::filesystem::create_directory("alliance.gaj");
    Parrainage p, q;
    q.prend_parrain(&p, 1, 1, 1);
    EXPECT_FATAL(fichier_alliances({&p, &q}), "erreur ouverture alliance.gaj");
}
