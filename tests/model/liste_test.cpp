// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/liste.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/parametres_test.h"
#include "support/fatal.h"

using namespace tessara::noyau;

namespace {

// Pins down the behaviour of the linked list and its cursor: insertion, removal, walks, access by
// rank, random picks and saved positions. The tests share one rule, that the cursor stands either
// on a member or on the head sentinel before the first, and that removal steps it back so that
// suivant() reaches the member after the removed one. Elements carry an integer, which lets a test
// compare the whole order with a plain vector. A removed element belongs to the caller, while
// those still in a ListeDeTest are freed by its destructor.
struct Element : Maillon {
    explicit Element(int v) : valeur(v) {}
    int valeur;
};

// A list of elements 0..n-1 (in that order) that frees them at the end.
struct ListeDeTest : ListeMemo {
    explicit ListeDeTest(int n = 0)
    {
        // Mode 1 inserts at the head, so counting down leaves 0 at the front.
        for (int i = n - 1; i >= 0; --i)
            insere(new Element(i), 1);
    }
    // Removing the first member puts the cursor on the sentinel, and suivant() then moves to the
    // new first member, so the loop empties the list. The premier() test keeps an empty list away
    // from retire_courant(), which is fatal there.
    ~ListeDeTest() override
    {
        if (premier())
            do
                delete retire_courant();
            while (suivant());
    }
    // The cast is valid only with the cursor on an Element, not on the head sentinel.
    int valeur_courante() { return static_cast<Element*>(courant())->valeur; }
    std::vector<int> contenu()
    {
        std::vector<int> v;
        // The walk moves the cursor, so it is put back afterwards and a test can call contenu()
        // between two cursor checks.
        Maillon* garde = courant();
        if (premier())
            do
                v.push_back(valeur_courante());
            while (suivant());
        curseur = garde;
        return v;
    }
    Maillon* tete_sentinelle() { return &tete; }
};

} // namespace

using Liste_ = TestDansDossier;

// On an empty list a random pick returns null without consuming a draw, whereas a removal is
// fatal.
TEST_F(Liste_, EmptyList)
{
    ContexteDeTest contexte;
    ListeDeTest l;
    EXPECT_EQ(l.premier(), 0);
    EXPECT_TRUE(l.avant_premier());
    long long avant = ctx().tirages.nombre();
    EXPECT_EQ(l.au_hasard(ctx().tirages, 0), nullptr);
    EXPECT_EQ(ctx().tirages.nombre(), avant);
    EXPECT_FATAL(l.retire_courant(), " 147258987");
}

TEST_F(Liste_, InsertAfterTheCursorWithoutMovingIt)
{
    ListeDeTest l(3);
    l.premier();
    l.premier(); // cursor before nothing moves; on member 0
    ASSERT_EQ(l.nombre, 3);
    l.insere(new Element(10), 0); // after member 0
    EXPECT_EQ(l.valeur_courante(), 0);
    // The list is now 0, 10, 1, 2, so rank 3 is the member of value 2 and the next insertion
    // appends.
    l.nieme(3); // last member
    l.insere(new Element(11), 0);
    EXPECT_EQ(l.valeur_courante(), 2);
    EXPECT_EQ(l.contenu(), (std::vector<int>{0, 10, 1, 2, 11}));

    ListeDeTest vide;
    vide.insere(new Element(7), 0); // cursor on the head sentinel: goes first
    EXPECT_TRUE(vide.avant_premier());
    vide.insere(new Element(8), 0);
    EXPECT_EQ(vide.contenu(), (std::vector<int>{8, 7}));
    vide.insere(new Element(9), 1);
    EXPECT_EQ(vide.contenu(), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(vide.nombre, 3);
}

TEST_F(Liste_, FailedAdvanceStaysOnTheLastMember)
{
    ListeDeTest l(3);
    l.nieme(2);
    EXPECT_EQ(l.suivant(), 0);
    EXPECT_EQ(l.valeur_courante(), 2);
    EXPECT_EQ(l.suivant(), 0);
    EXPECT_EQ(l.valeur_courante(), 2);
}

TEST_F(Liste_, RemovalLeavesTheCursorOnThePredecessor)
{
    ListeDeTest l(4);
    l.premier();
    std::unique_ptr<Maillon> premier(l.retire_courant());
    EXPECT_TRUE(l.avant_premier());
    ASSERT_EQ(l.suivant(), 1);
    EXPECT_EQ(l.valeur_courante(), 1);

    // Once 0 is gone the list is 1, 2, 3, so rank 1 holds the value 2.
    l.nieme(1); // member 2
    std::unique_ptr<Maillon> deux(l.retire_courant());
    EXPECT_EQ(l.valeur_courante(), 1);
    EXPECT_EQ(l.nombre, 2);
    EXPECT_EQ(l.contenu(), (std::vector<int>{1, 3}));
}

// Dropping 0 exercises the return to the sentinel and dropping 6 the end of the list, where the
// cursor falls back on 5 and suivant() returns 0.
TEST_F(Liste_, WalkThatDropsMembersVisitsEveryOtherOnce)
{
    ListeDeTest l(7);
    std::vector<int> vus;
    l.premier();
    do {
        int v = l.valeur_courante();
        vus.push_back(v);
        if (v % 2 == 0)
            delete l.retire_courant();
    } while (l.suivant());
    EXPECT_EQ(vus, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(l.contenu(), (std::vector<int>{1, 3, 5}));
}

// A negative rank is taken as the first member, but a rank equal to the count is fatal.
TEST_F(Liste_, NthMember)
{
    ListeDeTest l(3);
    EXPECT_EQ(static_cast<Element*>(l.nieme(2))->valeur, 2);
    EXPECT_EQ(static_cast<Element*>(l.nieme(-4))->valeur, 0);
    EXPECT_FATAL(l.nieme(3), " 112244867");
}

// A limit of 0 means the whole list. The index is floor(draw * m / 32768): 16384 among the first 4
// gives 2, and 32767 among all 10 gives 9. A negative limit returns null without a draw.
TEST_F(Liste_, RandomPickUsesExactlyOneDrawAmongTheFirstM)
{
    ContexteDeTest contexte;
    ListeDeTest l(10);
    struct Cas {
        int n, tirage, indice;
    } cas[] = {{0, 0, 0}, {0, 32767, 9}, {4, 32767, 3}, {4, 16384, 2}, {1, 32767, 0}};
    for (const auto& c : cas) {
        ScriptTirages s(ctx().tirages, {c.tirage});
        long long avant = ctx().tirages.nombre();
        Maillon* m = l.au_hasard(ctx().tirages, c.n);
        EXPECT_EQ(ctx().tirages.nombre() - avant, 1);
        EXPECT_EQ(static_cast<Element*>(m)->valeur, c.indice);
        EXPECT_EQ(l.courant(), m);
    }
    long long avant = ctx().tirages.nombre();
    EXPECT_EQ(l.au_hasard(ctx().tirages, -3), nullptr);
    EXPECT_EQ(ctx().tirages.nombre(), avant);
}

// Saved positions come back last in, first out: rank 2, then rank 1. Restoring with none left is
// fatal.
TEST_F(Liste_, SavedCursorPositions)
{
    ListeDeTest l(3);
    l.nieme(1);
    l.memorise();
    l.nieme(2);
    l.memorise();
    l.premier();
    l.restaure();
    EXPECT_EQ(l.valeur_courante(), 2);
    l.restaure();
    EXPECT_EQ(l.valeur_courante(), 1);
    EXPECT_FATAL(l.restaure(), " 1595412 ");

    // Five positions fit when none is stored; the sixth is fatal.
    for (int i = 0; i < 5; ++i)
        l.memorise();
    EXPECT_FATAL(l.memorise(), " 8476I87643");
}

TEST_F(Liste_, DisplayOfMembersWithoutADisplayOfTheirOwnIsFatal)
{
    ContexteDeTest contexte;
    ListeDeTest l(2);
    EXPECT_FATAL(l.affiche(ctx(), 10), " 517965405\n");
    ListeDeTest vide;
    vide.affiche(ctx(), 10); // no member, nothing to show
}

// Elements log their value through a pointer to the test's journal, so the order of the calls can
// be read from it.
TEST_F(Liste_, BilanReachesEveryMemberInOrderWithTheCursorOnIt)
{
    ContexteDeTest contexte;
    struct Compteur : Maillon {
        std::vector<int>* journal;
        int v;
        Compteur(std::vector<int>* j, int val) : journal(j), v(val) {}
        void bilan(const Contexte&) override { journal->push_back(v); }
    };
    std::vector<int> journal;
    Liste l;
    for (int i = 3; i >= 1; --i)
        l.insere(new Compteur(&journal, i), 1);
    l.bilan(ctx());
    EXPECT_EQ(journal, (std::vector<int>{1, 2, 3}));
    // These members are freed by hand because this is a plain Liste, without the destructor of
    // ListeDeTest.
    while (l.premier())
        delete l.retire_courant();
}

// By default an element advances by copying the link of the element it points at. Here a.lien goes
// from b to c and then to null, at which point suivant() returns 0.
TEST_F(Liste_, DefaultElementProtocol)
{
    Maillon a, b, c;
    a.lien = &b;
    b.lien = &c;
    EXPECT_EQ(a.suivant(), 1);
    EXPECT_EQ(a.lien, &c); // replaced by b's own link
    EXPECT_EQ(a.suivant(), 1);
    EXPECT_EQ(a.suivant(), 0);
    EXPECT_TRUE(a.integre());
    // An element linked to itself is what integre() must reject, as a walk along that link would
    // not end.
    a.lien = &a;
    EXPECT_FALSE(a.integre());
}
