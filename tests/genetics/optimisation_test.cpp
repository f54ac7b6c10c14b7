// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/optimisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <queue>
#include <vector>

#include "genetics/genome.h"
#include "genetics/labyrinthe.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/genetique_test.h"

using namespace tessara::noyau;

namespace lab = labyrinthe;

namespace {

// Checks the three ways a genome is scored in optimisation mode: a walk through a maze, a
// three-humped function whose values run short, and a count of set bits. A breadth-first search
// finds the maze's shortest way out independently of the walk under test, and that path is then
// encoded as a genome whose score can be worked out by hand. The tests share the context returned
// by ctx(): the last move, the cell counters and the resources outlive one evaluation, until the
// yearly reset or a test sets them. The parameters must be loaded before a genome is built, since
// its length comes from them.
const Cles labyrinthe_cles = {{"evaluation", 0}, {"parametre1", 0}, {"parametre2", 10}, {"parametre3", 3}, {"parametre4", 2}};

struct Case {
    int x, y;
};

// Breadth-first search over the maze from the start cell; cells out of the
// maze (x = 11) are exits.
struct Parcours {
    int atteintes = 0;
    std::vector<int> chemin; // moves of a shortest way out
    // Cells are numbered from 1, so x = 0 means that no exit has been found yet.
    Case sortie{0, 0};
};

Parcours parcours()
{
    // Indexed by move: 0 right, 1 up, 2 left, 3 down. The order must match the codes that
    // lab::bloque takes.
    constexpr int dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
    // Size 12 lets x and y from 1 to 10, and the exit column x = 11, be used as indices directly.
    int distance[12][12];
    int arrivee[12][12]; // move that reached the cell
    for (auto& l : distance)
        std::fill(std::begin(l), std::end(l), -1);
    std::queue<Case> file;
    file.push({lab::DEPART_X, lab::DEPART_Y});
    distance[lab::DEPART_X][lab::DEPART_Y] = 0;
    Parcours r;
    while (!file.empty()) {
        Case c = file.front();
        file.pop();
        // An exit is neither counted nor expanded; a step right from x = 11 would index past the
        // arrays. The queue is first in, first out, so the first exit taken from it is a nearest
        // one.
        if (c.x > 10) {
            if (r.sortie.x == 0)
                r.sortie = c;
            continue;
        }
        ++r.atteintes;
        for (int m = 0; m < 4; ++m) {
            if (lab::bloque(c.x, c.y, m))
                continue;
            Case n{c.x + dx[m], c.y + dy[m]};
            if (distance[n.x][n.y] >= 0)
                continue;
            // The distance is set when the cell is queued, not when it is taken out, so no cell
            // enters the queue twice.
            distance[n.x][n.y] = distance[c.x][c.y] + 1;
            arrivee[n.x][n.y] = m;
            file.push(n);
        }
    }
    // Goes back from the exit by undoing the move that reached each cell, and inserts at the front
    // so that the moves read from start to exit. From (11, 10), reached by move 0, it steps back
    // to (10, 10).
    for (Case c = r.sortie; c.x != lab::DEPART_X || c.y != lab::DEPART_Y;) {
        int m = arrivee[c.x][c.y];
        r.chemin.insert(r.chemin.begin(), m);
        c = {c.x - dx[m], c.y - dy[m]};
    }
    return r;
}

void fixe_mouvement(Genome& g, int x, int y, int m)
{
    // Each cell owns two bits, column by column, high bit first. Cell (2, 6) starts at 20 + 10 =
    // 30, so move 2 there sets bit 30 to 1 and bit 31 to 0.
    int p = 20 * (x - 1) + 2 * (y - 1);
    g.fixe_bit(p, m >> 1);
    g.fixe_bit(p + 1, m & 1);
}

// With every bit at 0, each cell holds move 0, which is right.
Genome genome_nul()
{
    Genome g(ctx());
    g.remplit_champ(0, ctx().p.longueur_genome - 1, 0, ctx().genes);
    return g;
}

// A genome whose moves follow a way out from the start cell.
Genome genome_du_chemin(const std::vector<int>& chemin)
{
    Genome g = genome_nul();
    Case c{lab::DEPART_X, lab::DEPART_Y};
    for (int m : chemin) {
        fixe_mouvement(g, c.x, c.y, m);
        // The comparisons count as 0 or 1: a left move gives x + 0 - 1 and leaves y alone.
        c = {c.x + (m == lab::DROITE) - (m == lab::GAUCHE), c.y + (m == lab::HAUT) - (m == lab::BAS)};
    }
    return g;
}

} // namespace

using Labyrinthe = TestDansDossier;

TEST_F(Labyrinthe, NinetyOneCellsReachableAndTheShortestWayOutTakesSixteenMoves)
{
    GenesDeTest p(labyrinthe_cles);
    Parcours r = parcours();
    EXPECT_EQ(r.atteintes, 91);
    EXPECT_EQ(r.chemin.size(), 16u);
    EXPECT_EQ(r.sortie.x, 11);
    EXPECT_EQ(r.sortie.y, 10);
    for (int y : {10, 9, 6, 3, 2, 1})
        EXPECT_FALSE(lab::bloque(10, y, lab::DROITE)) << y;
    for (int y : {8, 7, 5, 4})
        EXPECT_TRUE(lab::bloque(10, y, lab::DROITE)) << y;
    // The top and bottom edges are closed all along, which keeps the search's y between 1 and 10.
    for (int x = 1; x <= 10; ++x) {
        EXPECT_TRUE(lab::bloque(x, 10, lab::HAUT));
        EXPECT_TRUE(lab::bloque(x, 1, lab::BAS));
    }
}

TEST_F(Labyrinthe, WalkingTheShortestWayOutScoresItsSteps)
{
    GenesDeTest p(labyrinthe_cles);
    Parcours r = parcours();
    Genome g = genome_du_chemin(r.chemin);
    // Taking the path's own first move as the previous one keeps the first step from counting as a
    // reversal.
    contexte_de_test().labyrinthe.precedent = r.chemin.front();
    raz_passages(contexte_de_test().labyrinthe);
    long long avant = ctx().tirages.nombre();
    lab::Marche m = lab::marche(g, false, ctx());
    // The path meets no wall, so the walk has no refused move to replace and draws no random
    // number.
    EXPECT_EQ(ctx().tirages.nombre(), avant);
    EXPECT_EQ(m.pas, 16);
    EXPECT_EQ(m.bosses, 0);
    EXPECT_EQ(m.demi_tours, 0);
    // parametre1 0: no crowding; 3 * (55 - 0) + 2 * (55 - 0) + 10 * (55 - 16)
    EXPECT_EQ(m.encombrement, 0);
    // 165 + 110 + 390 = 665.
    EXPECT_EQ(m.score, 3 * 55 + 2 * 55 + 10 * 39);
    EXPECT_EQ(evalue(g, false, ctx()).score, m.score);
}

TEST_F(Labyrinthe, AllZeroGenomeBumpsOnItsSecondStepAndDrawsADirection)
{
    GenesDeTest p(labyrinthe_cles);
    contexte_de_test().labyrinthe.precedent = lab::DROITE;
    Genome g = genome_nul();
    // One draw is scripted, for the first refused move: left, out of four directions.
    ScriptTirages s(ctx().tirages, {tirage_pour(lab::GAUCHE, 4)});
    lab::Marche m = lab::marche(g, true, ctx());
    EXPECT_EQ(s.restants(), 0);
    auto l = lignes(lit_fichier("bestsol.sol"));
    ASSERT_GE(l.size(), 3u);
    // Each trace line gives x, y, the reversals and the bumps so far.
    EXPECT_EQ(l[0], "1.\t6.\t0.\t0.");
    EXPECT_EQ(l[1], "2.\t6.\t0.\t0.");
    EXPECT_EQ(l[2], "1.\t6.\t0.\t1."); // refused right, random left, no reversal counted
    EXPECT_EQ(m.pas, 55);              // never gets out
    EXPECT_EQ(l.size(), 55u);
    // The genome asks for right in every cell; the random left taken on the way does not show in
    // the remembered move.
    EXPECT_EQ(ctx().labyrinthe.precedent, lab::DROITE);
}

TEST_F(Labyrinthe, FirstReversalTestUsesThePreviousWalksLastMove)
{
    GenesDeTest p(labyrinthe_cles);
    Genome g = genome_nul();
    fixe_mouvement(g, 1, 6, lab::DROITE);
    contexte_de_test().labyrinthe.precedent = lab::GAUCHE;
    ScriptTirages s(ctx().tirages, {});
    // 60 draws are more than the 55 steps a walk can take, so the script cannot run out.
    for (int i = 0; i < 60; ++i)
        s.ajoute(tirage_pour(lab::BAS, 4)); // every refused move goes down (blocked or not)
    lab::Marche m = lab::marche(g, false, ctx());
    EXPECT_EQ(m.demi_tours, 1); // right after left; random moves are never counted
}

TEST_F(Labyrinthe, CrowdingCountersAreCappedAndResetEachYear)
{
    Cles cles = labyrinthe_cles;
    // The key is already in the list with 0; the later entry is the one that counts.
    cles.push_back({"parametre1", 2});
    GenesDeTest p(cles);
    remise_annuelle(ctx());
    Genome g = genome_du_chemin(parcours().chemin);
    // The path crosses no cell twice and the counters start at 0, so the first walk meets no
    // earlier passage.
    lab::Marche premiere = lab::marche(g, false, ctx());
    EXPECT_EQ(premiere.encombrement, 0);
    lab::Marche seconde = lab::marche(g, false, ctx());
    EXPECT_EQ(seconde.encombrement, 15); // 15 cells inside the maze, then the exit counts nothing
    lab::marche(g, false, ctx());
    // Three walks came before, which would give 15 * 3 = 45 without the cap; with it, 15 * 2 = 30.
    lab::Marche quatrieme = lab::marche(g, false, ctx());
    EXPECT_EQ(quatrieme.encombrement, 30);         // capped at parametre1 = 2
    EXPECT_EQ(ctx().labyrinthe.passages(2, 6), 2); // the first move's cell
    remise_annuelle(ctx());
    EXPECT_EQ(lab::marche(g, false, ctx()).encombrement, 0);
}

TEST_F(Labyrinthe, BestSolPicture)
{
    GenesDeTest p(labyrinthe_cles);
    Genome g = genome_nul();
    // Three cells near the corners get moves of their own, so a picture that is mirrored or upside
    // down would fail.
    fixe_mouvement(g, 2, 10, lab::HAUT);
    fixe_mouvement(g, 10, 1, lab::BAS);
    fixe_mouvement(g, 1, 1, lab::GAUCHE);
    EXPECT_EQ(montre_meilleur(g, ctx()), 0);
    std::string texte = lit_fichier("best.sol");
    auto l = lignes(texte);
    // Ten rows of cells, each followed by its row of walls, then a closing line. Row y is at index
    // 2 * (10 - y): y = 10 comes first and y = 1 is at 18. Each cell takes six characters.
    ASSERT_EQ(l.size(), 21u);
    EXPECT_EQ(l[0], " >     ^     >  |  >     >     >     >     >     >     >    ");
    EXPECT_EQ(l[1], "      ---         ---   ---               ---   ---   ---   ");
    EXPECT_EQ(l[18], " <     >     >     >     >     >     >     >     >     v    ");
    EXPECT_EQ(l[19], "---   ---   ---   ---   ---   ---   ---   ---   ---   ---   ");
    EXPECT_EQ(l[20], std::string(44, '-'));
    EXPECT_EQ(texte.back(), '\n');
    EXPECT_TRUE(existe("bestsol.sol")); // walked again with the trace on
}

TEST_F(Labyrinthe, MissingMazeParameterIsFatal)
{
    // parametre4 is left out. Loading the keys succeeds; the evaluation is what stops.
    GenesDeTest p({{"evaluation", 0}, {"parametre1", 0}, {"parametre2", 1}, {"parametre3", 1}});
    EXPECT_FATAL(evalue(genome_nul(), false, ctx()), "3957105884");
}

using Sinus = TestDansDossier;

TEST_F(Sinus, ThreeHumps)
{
    GenesDeTest p({{"evaluation", 1}});
    int meilleur = 0;
    for (int a = 0; a < 256; ++a)
        meilleur = std::max(meilleur, fonction_sinus(a));
    EXPECT_EQ(meilleur, 250);
    for (int a : {40, 41, 42})
        EXPECT_EQ(fonction_sinus(a), 250) << a;
    EXPECT_LT(fonction_sinus(39), 250);
    EXPECT_LT(fonction_sinus(43), 250);
    int second = 0;
    // The range starts well past the first hump, whose 250 would otherwise hide this one's
    // maximum.
    for (int a = 90; a < 170; ++a)
        second = std::max(second, fonction_sinus(a));
    EXPECT_EQ(second, 151);
    for (int a : {124, 125, 126})
        EXPECT_EQ(fonction_sinus(a), 151) << a;
    int troisieme = 0;
    for (int a = 180; a < 256; ++a)
        troisieme = std::max(troisieme, fonction_sinus(a));
    EXPECT_EQ(troisieme, 54);
    EXPECT_EQ(fonction_sinus(0), 0);
    EXPECT_EQ(fonction_sinus(1), 0);
    EXPECT_EQ(fonction_sinus(10), 37);
    EXPECT_EQ(fonction_sinus(255), 0);
}

TEST_F(Sinus, EachValuePaysInFullFiveTimesAYear)
{
    GenesDeTest p({{"evaluation", 1}});
    remise_annuelle(ctx());
    Genome g(ctx());
    g.remplit_champ(0, 7, 0, ctx().genes);
    // The value is read high bit first over eight bits: 32 + 8 + 1 = 41.
    g.fixe_bit(2, 1);
    g.fixe_bit(4, 1);
    g.fixe_bit(7, 1); // 41
    EXPECT_EQ(lit_bits(g, 0, 8, ctx().p.longueur_genome), 41);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(evalue(g, false, ctx()).score, 250);
    // The sixth evaluation in the year finds the five resources of value 41 spent and pays a
    // tenth, 250 / 10.
    EXPECT_EQ(evalue(g, false, ctx()).score, 25);
    EXPECT_EQ(montre_meilleur(g, ctx()), 41);
    remise_annuelle(ctx());
    EXPECT_EQ(evalue(g, false, ctx()).score, 250);

    Genome zero(ctx());
    zero.remplit_champ(0, 7, 0, ctx().genes);
    EXPECT_EQ(evalue(zero, false, ctx()).score, 0);
    // The reset gave each value five again, and this one evaluation took one.
    EXPECT_EQ(ctx().optimiseur.ressources[0], 4); // a = 0 still spends a resource
}

using Evaluations = TestDansDossier;

TEST_F(Evaluations, BitCountAndDispatch)
{
    GenesDeTest p({{"evaluation", 2}});
    Genome g(ctx());
    g.remplit_champ(0, 99, 0, ctx().genes);
    // Both ends are included, so bits 10 to 29 make 20 ones.
    g.remplit_champ(10, 29, 1, ctx().genes);
    Evaluation e = evalue(g, false, ctx());
    EXPECT_EQ(e.score, 20);
    EXPECT_EQ(e.bosses, 0);
    EXPECT_EQ(montre_meilleur(g, ctx()), 0);
    // Six bits from 95 would end at bit 100, one past the last of the 100.
    EXPECT_FATAL(lit_bits(g, 95, 6, ctx().p.longueur_genome), "7184194578445\n");
    // Changed in the loaded record, so that each function meets an evaluation it does not know and
    // stops with its own message.
    p->evaluation = 3;
    EXPECT_FATAL(evalue(g, false, ctx()), "499463");
    EXPECT_FATAL(montre_meilleur(g, ctx()), "449758763");
    EXPECT_FATAL(remise_annuelle(ctx()), "497863");
    // The evaluation is still 3, which shows that it is looked at only in optimisation mode.
    p->simulation = 2;
    EXPECT_EQ(montre_meilleur(g, ctx()), 0); // outside the optimisation mode
    remise_annuelle(ctx());                  // does nothing there
}
