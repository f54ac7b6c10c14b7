// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The optimisation mode (`simulation` 1): the genome's score is one of three
// fixed evaluations, chosen by `evaluation`:
//   0  a walk through a 10 x 10 maze (200 bits),
//   1  a three-humped function of 8 bits, each value paying in full only to
//      its first 5 evaluations of the year (8 bits),
//   2  the number of 1 bits (100 bits).

#include "genetics/contexte_genetique.h"

namespace tessara::noyau {

class Genome;

struct Evaluation {
    int score = 0;
    int bosses = 0;     // maze: refused moves
    int demi_tours = 0; // maze: reversals
};

Evaluation evalue(const Genome& g, bool trace, const ContexteGenetique& c);

// Shows the best genome: for the maze, writes "best.sol" and walks it again
// into "bestsol.sol" (returns 0); for the three-humped function returns its
// 8-bit value; 0 otherwise, and 0 outside the optimisation mode.
int montre_meilleur(const Genome& g, const ContexteGenetique& c);

// Opens the year of the optimiser: the maze's crowding counters go back to 0,
// every value of the three-humped function gets 5 full-paying resources.
void remise_annuelle(const ContexteGenetique& c);

// What the three-humped function's evaluations keep from one to the next
// within a year (the maze keeps its own). A run owns one.
struct EtatOptimiseur {
    int ressources[256] = {};
};

// The three-humped function without its resource limit.
int fonction_sinus(int a);

} // namespace tessara::noyau
