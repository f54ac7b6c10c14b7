#pragma once
// Gene statistics over a set of members: per locus, the counts of members in
// the actif and middle states, and the sums of values and of their squares,
// which `finalise` turns into a normalised mean and deviation.
//
// A group keeps its record in step with its members (an arrival adds, a
// departure subtracts). Locus values are integers, so the sums (doubles) are
// exact whatever the order of additions and removals: a kept record equals a
// recount of the members.

namespace tessara::noyau {

class Genome;
class TableGenes;

class StatGenes {
public:
    static constexpr int NB_LOCI = 7;

    void raz();
    // Counts one member with weight +1 (arrival) or -1 (departure), in the
    // counts and in the sums.
    void ajoute(const Genome& g, short poids);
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
