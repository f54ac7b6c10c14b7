// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/labyrinthe.h"

#include <string>

#include "genetics/genome.h"
#include "genetics/sortie.h"
#include "base/aleatoire.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"
#include "base/tirages.h"

namespace tessara::noyau {

namespace labyrinthe {

namespace {

// Walls below cell (x, y) and walls right of cell (x, y), row by row from the
// top; the right border is the wall right of column 10.
struct Rangee {
    int y;
    unsigned dessous; // bit x set: wall below (x, y)
    unsigned droite;  // bit x set: wall right of (x, y)
};

constexpr unsigned bits(std::initializer_list<int> xs)
{
    unsigned b = 0;
    for (int x : xs)
        b |= 1u << x;
    return b;
}

// Rows without bit 10 in the second set, such as y = 10 and y = 6, leave the right border open: a
// move right from column 10 then takes x to 11 and ends the walk.
constexpr Rangee rangees[COTE] = {
    {10, bits({2, 4, 5, 8, 9, 10}), bits({3})},
    {9, bits({4, 5, 8, 10}), bits({1, 2, 5, 6, 7})},
    {8, bits({5, 6}), bits({2, 3, 6, 8, 10})},
    {7, bits({1, 7, 10}), bits({1, 2, 3, 4, 8, 9, 10})},
    {6, bits({1, 3, 5, 6, 7, 8, 10}), bits({2, 4, 6, 7})},
    {5, bits({3, 4, 5}), bits({1, 6, 9, 10})},
    {4, bits({7, 8, 10}), bits({1, 2, 5, 6, 9, 10})},
    {3, bits({3, 4, 5, 8}), bits({1, 2, 5, 8})},
    {2, bits({2, 3, 4, 5, 6, 7, 8, 9, 10}), bits({7, 9})},
    {1, bits({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), bits({})},
};

// The table starts at the top, so y = 10 is index 0 and y = 1 index 9; y must already lie in
// 1..10.
const Rangee& rangee(int y) { return rangees[COTE - y]; }

bool dans_grille(int x, int y) { return x >= 1 && x <= COTE && y >= 1 && y <= COTE; }

} // namespace

bool mur_dessous(int x, int y) { return (rangee(y).dessous >> x) & 1u; }
bool mur_a_droite(int x, int y) { return (rangee(y).droite >> x) & 1u; }

bool bloque(int x, int y, int m)
{
    switch (m) {
    case DROITE: return mur_a_droite(x, y);
    // The table does not hold the top border; testing it first keeps y + 1 = 11 from indexing
    // before the array.
    case HAUT: return y == COTE || mur_dessous(x, y + 1);
    // Bit 0 is clear in every row, so without the test on x the table would let a walker step to x
    // = 0.
    case GAUCHE: return x == 1 || mur_a_droite(x - 1, y);
    default: return mur_dessous(x, y);
    }
}

// Ten cells of two bits make 20 bits a column: the start (1, 6) reads at bit 10, the last cell
// (10, 10) at bit 198.
int mouvement(const Genome& g, int x, int y) { return lit_bits(g, 20 * (x - 1) + 2 * (y - 1), 2, 2 * COTE * COTE); }

Marche marche(const Genome& g, bool trace, const ContexteGenetique& c)
{
    Marche r;
    // The walk's lines, reported whole at its end when it is traced.
    std::string chemin;
    Etat& e = c.labyrinthe;
    int x = 0, y = 0;
    int i = 0;
    for (; i < PAS_MAX; ++i) {
        if (x == 0 && y == 0) {
            x = DEPART_X;
            y = DEPART_Y;
        } else {
            int m = mouvement(g, x, y);
            if (bloque(x, y, m)) {
                ++r.bosses;
                // One replacement is drawn per bump. It enters neither the reversal count nor the
                // last accepted move, and if it is blocked too the walker stays and its cell is
                // counted again.
                m = c.tirages.dans(4);
            } else {
                // Opposite moves differ by 2 modulo 4, and adding 4 avoids a negative remainder:
                // right (0) after left (2) gives (0 - 2 + 4) % 4 = 2.
                if ((m - e.precedent + 4) % 4 == 2)
                    ++r.demi_tours;
                e.precedent = m;
            }
            if (!bloque(x, y, m)) {
                static constexpr int dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
                x += dx[m];
                y += dy[m];
            }
            // The step out of the maze ends beyond the grid, on no counter.
            if (dans_grille(x, y)) {
                // Read before the increment, so the first passage of the year costs 0.
                r.encombrement += e.compteurs[x][y];
                if (e.compteurs[x][y] < libres::encombrement_max(c.p))
                    ++e.compteurs[x][y];
            }
        }
        if (trace)
            chemin += std::to_string(x) + ".\t" + std::to_string(y) + ".\t" + std::to_string(r.demi_tours) + ".\t" +
                      std::to_string(r.bosses) + ".\n";
        if (x > COTE)
            break;
    }
    if (trace)
        c.sortie.chemin_labyrinthe(chemin);
    // Leaving breaks before the increment, so i is the leaving step; a walk still inside ends at
    // 55 and gets 0 from the step term.
    r.pas = i;
    const Parametres& p = c.p;
    // Products are taken in 64 bits because a large weight times 55 could exceed an int. With 3
    // bumps, 1 reversal and an exit at step 20, the weights multiply 52, 54 and 35.
    long long score = static_cast<long long>(libres::score_par_bosse(p)) * (PAS_MAX - r.bosses) +
                      static_cast<long long>(libres::score_par_demi_tour(p)) * (PAS_MAX - r.demi_tours) +
                      static_cast<long long>(libres::score_par_pas(p)) * (PAS_MAX - r.pas) +
                      static_cast<long long>(libres::encombrement_max(p)) * PAS_MAX - r.encombrement;
    r.score = score < 0 ? 0 : static_cast<int>(score);
    return r;
}

void dessine(const Genome& g, const ContexteGenetique& c)
{
    static const char fleches[] = {'>', '^', '<', 'v'};
    std::string dessin;
    for (int y = COTE; y >= 1; --y) {
        for (int x = 1; x <= COTE; ++x) {
            dessin += ' ';
            dessin += fleches[mouvement(g, x, y)];
            dessin += mur_a_droite(x, y) ? "  | " : "    ";
        }
        dessin += '\n';
        for (int x = 1; x <= COTE; ++x)
            dessin += mur_dessous(x, y) ? "---   " : "      ";
        dessin += '\n';
    }
    dessin += "--------------------------------------------\n";
    c.sortie.dessin_labyrinthe(dessin);
}

void raz_passages(Etat& e)
{
    // The last accepted move is kept, so the first move of the new year can still count as a
    // reversal.
    for (auto& colonne : e.compteurs)
        for (int& n : colonne)
            n = 0;
}

int Etat::passages(int x, int y) const { return dans_grille(x, y) ? compteurs[x][y] : 0; }

} // namespace labyrinthe

} // namespace tessara::noyau
