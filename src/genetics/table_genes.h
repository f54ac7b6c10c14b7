// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gene table: which gene type sits at each of the 7 loci of every genome
// and which bits it occupies. Laid out once at run start, read-only after.

#include <string>

namespace tessara::noyau {

class Parametres;

struct EntreeGene {
    std::string nom;
    int debut = 0;
    int fin = 0;
};

class TableGenes {
public:
    static constexpr int NB_LOCI = 7;
    static constexpr int NB_TYPES = 19;

    // Lays the genes out from `locus1`..`locus7` (or the single "temoin" gene
    // of the optimisation mode) and sets the genome length of the parameters.
    void declare(Parametres& p);

    const std::string& nom(int locus) const;
    int debut(int locus) const
    {
        if (locus < 0 || locus >= NB_LOCI)
            locus_inconnu();
        return entrees[locus].debut;
    }
    int fin(int locus) const
    {
        if (locus < 0 || locus >= NB_LOCI)
            locus_inconnu();
        return entrees[locus].fin;
    }
    // The locus holding gene type `type`; fatal when it is not declared.
    int locus_du_gene(int type) const
    {
        if (static_cast<unsigned>(type) < NB_TYPES && locus_de[type] >= 0)
            return locus_de[type];
        gene_non_declare(type);
    }
    // Largest value of a locus: 2^bits - 1, or the bit count minus one when
    // `interpgen` counts ones. Saturates at the largest 32-bit value. Inline:
    // every newborn's decoding asks it for each locus.
    int valeur_max(int locus) const
    {
        int bits = fin(locus) - debut(locus) + 1;
        if (compte_les_uns)
            return bits - 1;
        if (bits >= 31)
            return 0x7fffffff;
        return static_cast<int>((1u << bits) - 1);
    }

    EntreeGene entrees[NB_LOCI];
    // `interpgen` of the parameters the table was declared from.
    bool compte_les_uns = false;
    // The genome length it laid out (the parameters' `longueur_genome`).
    int longueur = 210;
    int locus_de[NB_TYPES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

private:
    [[noreturn]] static void gene_non_declare(int type);
    [[noreturn]] static void locus_inconnu();
};

// Gene types read by the model's rules.
enum TypeGene {
    GENE_SEXE = 1,
    GENE_TEMOIN = 2,
    GENE_FAVORABLE = 3,
    GENE_PREF_BARBE_VERTE = 10,
    GENE_BARBE_VERTE = 11,
    GENE_EMETTEUR1 = 12,
    GENE_EMETTEUR2 = 13,
    GENE_RECEPTEUR1 = 14,
    GENE_RECEPTEUR2 = 15,
    GENE_COALITION = 18,
};

} // namespace tessara::noyau
