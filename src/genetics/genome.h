#pragma once
// A genome: up to 210 bits, one byte each, and the decoded values of its 7
// loci. The gene table says where each locus lies; only the first
// `longueur_genome` bits are used, the rest stay 0.

#include "base/parametres.h"
#include "genetics/table_genes.h"

class ValeurLocus {
public:
    // Recomputes the flags when `force` is 1 or they were never computed;
    // returns `fort`.
    int etat(int force) const { return force == 1 || fort == -1 ? calcule_etat(table_genes()) : fort; }
    // 1 when the locus is in state k (1: actif, 0: middle state) and expressed.
    int dans_etat(int k) const { return etat(0) == k && exprime == 1 ? 1 : 0; }

    int locus = 0;
    int valeur = 0;
    // Flags derived from `valeur`, computed on first need.
    mutable short exprime = 0; // value above half of the locus maximum
    mutable short fort = -1;   // value at three quarters of the range; -1 not computed

    // The flags recomputed against `genes` (the gene table of the run).
    int calcule_etat(const TableGenes& genes) const;
};

class Genome {
public:
    static constexpr int TAILLE = 210;
    static constexpr int NB_LOCI = 7;

    // Random bits (98 % ones for the three-humped evaluation), undecoded loci.
    Genome();
    // For a genome that crossover fills next: the same draws are made (they
    // are part of the run's sequence) but their values, which crossover would
    // overwrite, are skipped; bits 0, undecoded loci.
    struct ACroiser {};
    explicit Genome(ACroiser);

    int valeur_champ(int debut, int fin) const;
    void remplit_champ(int debut, int fin, int v);
    // One drawn bit value for every bit of a locus: 0 with probability
    // b/100 * (1 - c/100).
    void impose_gene(int locus, int b, int c);
    // Share of differing bits in debut..fin; inline: every pair of a group
    // is compared each year.
    float distance(const Genome& autre, int debut, int fin) const
    {
        if (debut < 0 || fin >= parametres().longueur_genome || fin < debut)
            champ_invalide();
        int differences = 0;
        for (int i = debut; i <= fin; ++i)
            differences += bits[i] != autre.bits[i];
        return static_cast<float>(differences) / static_cast<float>(fin - debut + 1);
    }
    float distance_temoin(const Genome& autre) const;
    // The child's bits from parents a and b: multi-point crossover, then
    // random flips.
    void croisement(const Genome& a, const Genome& b);
    void expression();

    ValeurLocus loci[NB_LOCI];
    unsigned char bits[TAILLE];

private:
    [[noreturn]] static void champ_invalide();
};

// n bits from position p, most significant first; fatal past the genome end.
int lit_bits(const Genome& g, int p, int n);
