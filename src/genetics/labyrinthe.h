// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 10 x 10 maze of the optimiser's first evaluation, and the walk that a
// genome steers through it. Cells are (x, y), x from 1 (left) to 10, y from 1
// (bottom) to 10; a genome holds one 2-bit move per cell, column by column.

#include <cstdint>

#include "genetics/contexte_genetique.h"

namespace tessara::noyau {

class Genome;

namespace labyrinthe {

constexpr int COTE = 10;
constexpr int PAS_MAX = 55;
constexpr int DEPART_X = 1;
constexpr int DEPART_Y = 6;

enum Mouvement { DROITE = 0,
                 HAUT = 1,
                 GAUCHE = 2,
                 BAS = 3 };

// Whether a wall stops move m from cell (x, y).
bool bloque(int x, int y, int m);
bool mur_a_droite(int x, int y);
bool mur_dessous(int x, int y);

// Move code of cell (x, y) in a genome (of the maze's 200 bits).
int mouvement(const Genome& g, int x, int y);

struct Marche {
    int score = 0;
    int bosses = 0;
    int demi_tours = 0;
    int pas = 0; // number of the step that left the maze, 55 when it did not
    std::int64_t encombrement = 0;
};

// One walk; with `trace` its positions are reported (the maze files). Adds to the
// year's crowding counters and keeps the last accepted move for the next walk
// (`c.labyrinthe`).
Marche marche(const Genome& g, bool trace, const ContexteGenetique& c);

// Reports the maze with the genome's move arrows (the maze files).
void dessine(const Genome& g, const ContexteGenetique& c);

// What walks leave for the next ones: the year's crowding counters and the
// last accepted move. A run owns one.
struct Etat {
    int compteurs[COTE + 1][COTE + 1] = {}; // [x][y], cells 1..10
    int precedent = DROITE;

    // The crowding count of a cell, 0 outside the grid.
    int passages(int x, int y) const;
};

// The year's crowding counters back to 0.
void raz_passages(Etat& e);

} // namespace labyrinthe

} // namespace tessara::noyau
