// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A genome: up to 210 bits, one byte each, and the decoded values of its 7
// loci. The gene table says where each locus lies; only the first
// `longueur_genome` bits are used, the rest stay 0.

#include "genetics/contexte_genetique.h"
#include "genetics/table_genes.h"

namespace tessara::noyau {

class ValeurLocus {
public:
    // The flags, computed when the genome was decoded (`Genome::expression`);
    // returns `fort`.
    int etat() const { return fort; }
    // 1 when the locus is in state k (1: actif, 0: middle state) and expressed.
    int dans_etat(int k) const { return fort == k && exprime == 1 ? 1 : 0; }

    int locus = 0;
    int valeur = 0;
    // Flags derived from `valeur` at decoding.
    mutable short exprime = 0; // value above half of the locus maximum
    mutable short fort = -1;   // value at three quarters of the range; -1 not decoded

    // The flags recomputed against `genes` (the gene table of the run).
    // Inline: every newborn decodes its 7 loci.
    int calcule_etat(const TableGenes& genes) const
    {
        if (locus < 0 || locus >= 7)
            locus_invalide();
        int max = genes.valeur_max(locus);
        exprime = valeur > max / 2 ? 1 : 0;
        fort = valeur >= static_cast<int>((3LL * max + 3) / 4) ? 1 : 0;
        return fort;
    }

private:
    [[noreturn]] static void locus_invalide();
};

class Genome {
public:
    static constexpr int TAILLE = 210;
    static constexpr int NB_LOCI = 7;

    // Random bits (98 % ones for the three-humped evaluation), undecoded loci.
    explicit Genome(const ContexteGenetique& c);
    // For a genome that crossover fills next: the same draws are made (they
    // are part of the run's sequence) but their values, which crossover would
    // overwrite, are skipped; bits 0, undecoded loci.
    struct ACroiser {};
    // Every bit clear and nothing drawn: a genome whose values a checkpoint
    // then restores.
    struct AReprendre {};
    explicit Genome(AReprendre) : bits{} {}
    Genome(ACroiser, const ContexteGenetique& c);

    // The value of bits debut..fin: as a binary number, or their count of
    // ones when the table counts ones (`interpgen`).
    int valeur_champ(int debut, int fin, const TableGenes& genes) const
    {
        if (debut < 0 || fin >= genes.longueur)
            hors_genome();
        // Unsigned so that genes wider than 31 bits wrap instead of overflowing.
        unsigned valeur = 0;
        if (genes.compte_les_uns)
            for (int i = debut; i <= fin; ++i)
                valeur += bits[i];
        else
            // Bits more than 32 places from the end are shifted out anyway.
            for (int i = fin - debut >= 32 ? fin - 31 : debut; i <= fin; ++i)
                valeur = valeur * 2 + bits[i];
        return static_cast<int>(valeur);
    }
    void remplit_champ(int debut, int fin, int v, const TableGenes& genes);
    // One drawn bit value for every bit of a locus: 0 with probability
    // b/100 * (1 - c/100).
    void impose_gene(int locus, int b, int c, const ContexteGenetique& contexte);
    // Share of differing bits in debut..fin; inline: every pair of a group
    // is compared each year.
    float distance(const Genome& autre, int debut, int fin) const
    {
        if (debut < 0 || fin >= TAILLE || fin < debut)
            champ_invalide();
        int differences = 0;
        for (int i = debut; i <= fin; ++i)
            differences += bits[i] != autre.bits[i];
        return static_cast<float>(differences) / static_cast<float>(fin - debut + 1);
    }
    float distance_temoin(const Genome& autre, const TableGenes& genes) const;
    // The child's bits from parents a and b: multi-point crossover, then
    // random flips.
    void croisement(const Genome& a, const Genome& b, const ContexteGenetique& c);
    // Decodes every locus from the bits.
    void expression(const TableGenes& genes);

    ValeurLocus loci[NB_LOCI];
    unsigned char bits[TAILLE];

private:
    [[noreturn]] static void champ_invalide();
    [[noreturn]] static void hors_genome();
};

// n bits from position p, most significant first; fatal past the genome's
// `longueur` bits.
int lit_bits(const Genome& g, int p, int n, int longueur);

} // namespace tessara::noyau
