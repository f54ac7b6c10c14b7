// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A genome: up to 210 bits, packed 64 to a word, and the decoded values of
// its 7 loci. The gene table says where each locus lies; only the first
// `longueur_genome` bits are used, the rest stay 0.

#include <cstdint>

#include "genetics/contexte_genetique.h"
#include "genetics/table_genes.h"

namespace tessara::noyau {

// Set bits of x, inline (the processor's own count is not assumed: a call
// to the library's otherwise).
inline int compte_les_uns(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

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
    explicit Genome(AReprendre) : mots_{} {}
    Genome(ACroiser, const ContexteGenetique& c);

    // Bit i (0 or 1).
    int bit(int i) const { return static_cast<int>((mots_[i >> 6] >> (63 - (i & 63))) & 1); }
    void fixe_bit(int i, int v)
    {
        const std::uint64_t masque = std::uint64_t{1} << (63 - (i & 63));
        mots_[i >> 6] = v ? mots_[i >> 6] | masque : mots_[i >> 6] & ~masque;
    }
    void inverse_bit(int i) { mots_[i >> 6] ^= std::uint64_t{1} << (63 - (i & 63)); }
    // Bits 0..n - 1, one byte each (0 or 1).
    void en_octets(unsigned char* destination, int n) const
    {
        for (int i = 0; i < n; ++i)
            destination[i] = static_cast<unsigned char>(bit(i));
    }
    // The n bits (1 to 64) from bit `debut` on as a binary number, bit
    // `debut` most significant.
    std::uint64_t extrait(int debut, int n) const
    {
        const int mot = debut >> 6;
        const int decalage = debut & 63;
        std::uint64_t v = mots_[mot] << decalage;
        if (decalage + n > 64)
            v |= mots_[mot + 1] >> (64 - decalage);
        return v >> (64 - n);
    }

    // The count of ones among bits debut..fin.
    int uns(int debut, int fin) const
    {
        int n = 0;
        for (int i = debut; i <= fin; i += 64)
            n += compte_les_uns(extrait(i, fin - i + 1 < 64 ? fin - i + 1 : 64));
        return n;
    }

    // The value of bits debut..fin: as a binary number, or their count of
    // ones when the table counts ones (`interpgen`).
    int valeur_champ(int debut, int fin, const TableGenes& genes) const
    {
        if (debut < 0 || fin >= genes.longueur)
            hors_genome();
        // Unsigned so that genes wider than 31 bits wrap instead of
        // overflowing: only their last 32 bits count.
        if (genes.compte_les_uns)
            return uns(debut, fin);
        if (fin < debut)
            return 0;
        const int n = fin - debut + 1;
        return static_cast<int>(static_cast<std::uint32_t>(n > 32 ? extrait(fin - 31, 32) : extrait(debut, n)));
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
        for (int i = debut; i <= fin; i += 64) {
            const int n = fin - i + 1 < 64 ? fin - i + 1 : 64;
            differences += compte_les_uns(extrait(i, n) ^ autre.extrait(i, n));
        }
        return static_cast<float>(differences) / static_cast<float>(fin - debut + 1);
    }
    float distance_temoin(const Genome& autre, const TableGenes& genes) const;
    // The child's bits from parents a and b: multi-point crossover, then
    // random flips.
    void croisement(const Genome& a, const Genome& b, const ContexteGenetique& c);
    // Decodes every locus from the bits.
    void expression(const TableGenes& genes);

    ValeurLocus loci[NB_LOCI];

private:
    // Bit i is bit 63 - i % 64 of word i / 64: a run of bits reads as a
    // binary number, first bit most significant.
    static constexpr int MOTS = (TAILLE + 63) / 64;
    std::uint64_t mots_[MOTS];
    // Bits debut..fin - 1 from `source`.
    void copie(const Genome& source, int debut, int fin);

    [[noreturn]] static void champ_invalide();
    [[noreturn]] static void hors_genome();
};

// n bits from position p, most significant first; fatal past the genome's
// `longueur` bits.
int lit_bits(const Genome& g, int p, int n, int longueur);

} // namespace tessara::noyau
