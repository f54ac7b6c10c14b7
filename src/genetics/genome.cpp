// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/genome.h"

#include <algorithm>
#include <cstdint>

#include "genetics/table_genes.h"
#include "base/aleatoire.h"
#include "base/erreur.h"
#include "base/parametres.h"

namespace tessara::noyau {

// Builds genomes, crosses and mutates their packed bits, and decodes them into loci. A newborn is
// constructed with ACroiser, filled by croisement, then decoded by expression; until then its loci
// hold the undecoded marks. The random draws come from the run's single sequence, so their number
// and order are part of the result.
void ValeurLocus::locus_invalide() { erreur("875483378"); }

void Genome::hors_genome() { erreur("339494490"); }

Genome::Genome(const ContexteGenetique& c)
{
    // Capped at TAILLE so that neither the byte buffer below nor the packed words can be overrun.
    const int longueur = c.p.longueur_genome < TAILLE ? c.p.longueur_genome : TAILLE;
    for (std::uint64_t& m : mots_)
        m = 0;
    if (c.p.evaluation == 1) {
        for (int i = 0; i < longueur; ++i)
            if (c.tirages.dans(100) < 98)
                fixe_bit(i, 1);
    } else {
        unsigned char tires[TAILLE];
        c.tirages.octets(tires, longueur, 14);
        for (int i = 0; i < longueur; ++i)
            if (tires[i])
                fixe_bit(i, 1);
    }
    for (int n = 0; n < NB_LOCI; ++n)
        loci[n] = ValeurLocus{n, 0, 0, -1};
}

Genome::Genome(ACroiser, const ContexteGenetique& c)
{
    // One draw per bit, as above, whatever the evaluation.
    c.tirages.saute(c.p.longueur_genome);
    // Clearing matters although crossover follows: copie leaves the bits past the genome's length
    // as they are, and they must stay 0.
    for (std::uint64_t& m : mots_)
        m = 0;
    for (int n = 0; n < NB_LOCI; ++n)
        loci[n] = ValeurLocus{n, 0, 0, -1};
}

void Genome::remplit_champ(int debut, int fin, int v, const TableGenes& genes)
{
    // Both ends are inclusive, so the last usable fin is longueur - 1.
    if (debut < 0 || fin >= genes.longueur)
        erreur("334490499");
    for (int i = debut; i <= fin; ++i)
        fixe_bit(i, v != 0);
}

void Genome::impose_gene(int locus, int b, int c, const ContexteGenetique& contexte)
{
    int valeur = 1;
    if (contexte.tirages.dans(100) < b)
        valeur = 0;
    // Drawn even when the first draw left 1, so the sequence advances by two either way. With b 50
    // and c 20, the result is 0 in 0.5 * 0.8 = 40 % of cases.
    if (contexte.tirages.dans(100) < c)
        valeur = 1;
    remplit_champ(contexte.genes.debut(locus), contexte.genes.fin(locus), valeur, contexte.genes);
}

void Genome::champ_invalide() { erreur("0339494490"); }

// The marker locus must hold at least one bit, as distance is fatal on an empty range.
float Genome::distance_temoin(const Genome& autre, const TableGenes& genes) const
{
    int locus = genes.locus_du_gene(GENE_TEMOIN);
    return distance(autre, genes.debut(locus), genes.fin(locus));
}

void Genome::croisement(const Genome& a, const Genome& b, const ContexteGenetique& c)
{
    const Parametres& p = c.p;
    Tirages& tirages = c.tirages;
    const int longueur = p.longueur_genome;
    const int nb_coupures = p.nb_pts_cross < 0 ? 0 : p.nb_pts_cross;
    int coupures[16]; // the gene table refuses more than 15 points
    for (int k = 0; k < nb_coupures; ++k)
        coupures[k] = tirages.dans(longueur);
    int source = tirages.dans(2); // 1: a, 0: b
    // The parent changes at every bit that an odd number of points hit; the
    // bits between two changes are copied in one piece.
    std::sort(coupures, coupures + nb_coupures);
    int debut = 0;
    for (int k = 0; k < nb_coupures;) {
        int coupure = coupures[k];
        int fois = 0;
        for (; k < nb_coupures && coupures[k] == coupure; ++k)
            ++fois;
        // Two hits on one spot cancel out. With length 100, cuts 10, 10, 40 and source a, bits 0
        // to 39 come from a and 40 to 99 from b.
        if (fois % 2 == 0)
            continue;
        // A cut at 0 copies nothing and just swaps the starting parent.
        copie(source ? a : b, debut, coupure);
        source = 1 - source;
        debut = coupure;
    }
    if (longueur > debut)
        copie(source ? a : b, debut, longueur);

    // Per mille of the genome's bits: any rate, past 1000 more than one a bit.
    const std::int64_t taux = static_cast<std::int64_t>(longueur) * p.taux_mutation;
    // 200 bits at rate 7 give 1400: one sure flip, and a second with probability 400 in 1000.
    std::int64_t mutations = taux / 1000;
    if (tirages.dans(1000) < taux % 1000)
        ++mutations;
    for (std::int64_t k = 0; k < mutations; ++k) {
        // Positions may repeat, and a second hit restores the bit.
        inverse_bit(tirages.dans(longueur));
    }
}

void Genome::copie(const Genome& source, int debut, int fin)
{
    if (fin <= debut)
        return;
    // Bits 60 to 69 (fin 70) span words 0 and 1: the masks keep the low 4 bits of the first and
    // the top 6 of the second.
    const int premier = debut >> 6;
    const int dernier = (fin - 1) >> 6;
    for (int w = premier; w <= dernier; ++w) {
        // The bits of word w within debut..fin - 1.
        std::uint64_t masque = ~std::uint64_t{0};
        if (w == premier)
            masque &= ~std::uint64_t{0} >> (debut & 63);
        // When fin is a multiple of 64 the last word is taken to its end; a shift by 0 would empty
        // the mask.
        if (w == dernier && (fin & 63) != 0)
            masque &= ~(~std::uint64_t{0} >> (fin & 63));
        mots_[w] = (mots_[w] & ~masque) | (source.mots_[w] & masque);
    }
}

void Genome::expression(const TableGenes& genes)
{
    for (int n = 0; n < NB_LOCI; ++n) {
        // The value must be set before calcule_etat, which derives both flags from it.
        loci[n].valeur = valeur_champ(genes.debut(n), genes.fin(n), genes);
        loci[n].calcule_etat(genes);
    }
}

// Reads bit by bit, so 1, 0, 1 gives 5 and n = 0 gives 0.
int lit_bits(const Genome& g, int p, int n, int longueur)
{
    if (p + n > longueur)
        erreur("7184194578445\n");
    int v = 0;
    for (int i = p; i < p + n; ++i)
        v = v * 2 + g.bit(i);
    return v;
}

} // namespace tessara::noyau
