#pragma once
// The 10 x 10 maze of the optimiser's first evaluation, and the walk that a
// genome steers through it. Cells are (x, y), x from 1 (left) to 10, y from 1
// (bottom) to 10; a genome holds one 2-bit move per cell, column by column.

#include <cstdint>

class Genome;

namespace labyrinthe {

constexpr int COTE = 10;
constexpr int PAS_MAX = 55;
constexpr int DEPART_X = 1;
constexpr int DEPART_Y = 6;

enum Mouvement { DROITE = 0, HAUT = 1, GAUCHE = 2, BAS = 3 };

// Whether a wall stops move m from cell (x, y).
bool bloque(int x, int y, int m);
bool mur_a_droite(int x, int y);
bool mur_dessous(int x, int y);

// Move code of cell (x, y) in a genome.
int mouvement(const Genome& g, int x, int y);

struct Marche {
    int score = 0;
    int bosses = 0;
    int demi_tours = 0;
    int pas = 0;        // number of the step that left the maze, 55 when it did not
    std::int64_t encombrement = 0;
};

// One walk; with `trace` the positions go to "bestsol.sol". Adds to the
// year's crowding counters and keeps the last accepted move for the next walk.
Marche marche(const Genome& g, bool trace);

// "best.sol": the maze with the genome's move arrows.
void dessine(const Genome& g);

// What walks leave for the next ones: the year's crowding counters and the
// last accepted move. A run owns one; the run being computed on a thread
// lends it to that thread's walks.
struct Etat {
    int compteurs[COTE + 1][COTE + 1] = {}; // [x][y], cells 1..10
    int precedent = DROITE;
};
// The state of the run computed on this thread from now on (null: the
// thread's own).
void prete_etat(Etat* e);

// The year's crowding counters back to 0.
void raz_passages();
int passages(int x, int y);
// Test support: the previous move, as the next walk will see it.
int mouvement_precedent();
void fixe_mouvement_precedent(int m);

} // namespace labyrinthe
