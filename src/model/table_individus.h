// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table of individuals: one row per living individual, group after
// group in their order, each group's members in their order. What the file
// BASE.tsi holds every N years (`tessara --individus N`) and what Python's
// `Simulation.individuals()` gives.
//
// Columns: year, group (its number), individual (its place in its group's
// list, 0 first), age, male (1 or 0), vitality, score, coalition, then the
// value of each gene the parameter file declares (locus1..locus7), named as
// the curve columns name it.

#include <string>
#include <vector>

namespace tessara::noyau {

class Population;
struct Contexte;

struct TableIndividus {
    std::vector<std::string> colonnes;
    // Row after row, `colonnes.size()` values each.
    std::vector<int> valeurs;
    std::size_t lignes() const { return colonnes.empty() ? 0 : valeurs.size() / colonnes.size(); }
    // The header line, then one tab-separated line per row.
    std::string entete() const;
    std::string texte() const;
};

// The table of `population` as it stands, year `annee`. Reading it changes
// nothing: every cursor is put back where it was.
TableIndividus table_individus(Population& population, const Contexte& c, int annee);

} // namespace tessara::noyau
