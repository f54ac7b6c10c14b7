// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The statistics of one year, taken once from the census before the year is
// lived. The run hands them to the curve data file (and so to the run log's
// means) and to the window's curves; which of them each shows, and under
// which name, is the business of the table in "model/colonnes_annee.h".

#include <array>
#include <vector>

#include "genetics/stat_genes.h"

namespace tessara::noyau {

struct ResumeAnnee {
    // False for an empty population: the period records no line.
    bool enregistre = false;
    // The population still has a first group: the figures of the first
    // group below are its own (0 without one).
    bool avec_groupe = false;

    // The first group's best and mean ranking scores, and its mean genetic
    // distance in hundredths.
    int score_max = 0;
    int score_moyen = 0;
    int distance = 0;
    // The best ranking score of the whole population.
    int score_max_population = 0;
    // Per locus, the normalised mean and deviation of the gene, in hundredths.
    std::array<int, StatGenes::NB_LOCI> moyennes{};
    std::array<int, StatGenes::NB_LOCI> ecarts{};
    // The optimiser's best genome walked once more: the maze's refused moves
    // and reversals (0 for the other evaluations).
    int bosses = 0;
    int demi_tours = 0;
    // A user's scenario's own columns, when a record asked for them.
    std::vector<int> propres;
};

} // namespace tessara::noyau
