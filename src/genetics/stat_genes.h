// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Gene statistics over a set of members: per locus, the counts of members in
// the actif and middle states, and the sums of values and of their squares,
// which `finalise` turns into a normalised mean and deviation.
//
// A group keeps its record in step with its members (an arrival adds, a
// departure subtracts). Locus values are integers, so the sums (doubles) are
// exact whatever the order of additions and removals: a kept record equals a
// recount of the members.

#include "genetics/genome.h"

namespace tessara::noyau {

class TableGenes;

class StatGenes {
public:
    static constexpr int NB_LOCI = 7;

    void raz();
    // Counts one member with weight +1 (arrival) or -1 (departure), in the
    // counts and in the sums. Inline: every birth and death counts.
    void ajoute(const Genome& g, short poids)
    {
        for (int l = 0; l < NB_LOCI; ++l) {
            // An expressed locus is in state 1 (actif) or 0 (middle), never both.
            const ValeurLocus& v = g.loci[l];
            int etat = v.etat();
            if (v.exprime && (etat == 0 || etat == 1))
                comptes[l][etat] += poids;
            double x = v.valeur;
            sommes[l][0] += poids * x;
            sommes[l][1] += poids * (x * x);
        }
    }
    // Adds another record's counts and sums.
    void fusionne(const StatGenes& autre);
    // Means and deviations divided by the locus maximum (0 when it is 0).
    void finalise(int n, const TableGenes& genes);
    int compte(int locus, int k) const;
    // The same counts and sums.
    bool operator==(const StatGenes& autre) const;

    double moyenne(int locus) const { return sommes[locus][0]; }
    double ecart(int locus) const { return sommes[locus][1]; }
    double somme(int locus) const { return sommes[locus][0]; }

    int comptes[NB_LOCI][2] = {};
    double sommes[NB_LOCI][2] = {};
};

} // namespace tessara::noyau
