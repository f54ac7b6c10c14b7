// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/table_genes.h"

#include <climits>
#include <cstdint>

#include "base/erreur.h"
#include "base/parametres.h"

namespace tessara::noyau {

namespace {

// Lays the declared genes end to end in locus order, recording each one's name, bit range and the
// way back from type to locus. In the optimisation mode a single gene spans the whole genome
// instead. Layout expects a fresh table, since it clears no earlier entry. The names are indexed
// by gene type, so their order must match the type codes.
const char* const noms_genes[TableGenes::NB_TYPES] = {
    "",
    "sexe",
    "temoin",
    "favorable",
    "un gene",
    "altruiste",
    "parentele",
    "un gene",
    "partheno",
    "un gene",
    "pref_barbe_verte",
    "barbe_verte",
    "emetteur1",
    "emetteur2",
    "recepteur1",
    "recepteur2",
    "aime_statut",
    "seuil",
    "coalition",
};

constexpr int LONGUEUR_MAX = 210;

} // namespace

void TableGenes::declare(Parametres& p)
{
    int position = 0;
    for (int n = 0; n < NB_LOCI; ++n) {
        int t = p.locus[n];
        if (t == 0)
            continue;
        if (t > 18)
            erreur("996777I7");
        // With a gene width of 8, a sex gene followed by another gene takes bit 0, then bits 1 to
        // 8.
        const int taille = t == GENE_SEXE ? 1 : p.surface_gene;
        // Wide: a gene of any declared width is measured before it is laid.
        if (static_cast<std::int64_t>(position) + taille - 1 >= p.longueur_genome)
            erreur("9477546385");
        entrees[n].nom = noms_genes[t];
        entrees[n].debut = position;
        entrees[n].fin = position + taille - 1;
        position += taille;
        // When two loci hold the same type, the later one replaces the earlier here, and lookups
        // by type return it.
        locus_de[t] = n;
    }
    // Up to here the parameter was the room available to the genes; now it becomes the bits they
    // use.
    p.longueur_genome = position;
    compte_les_uns = p.interpgen != 0;

    if (p.simulation == 1) {
        switch (p.evaluation) {
        case 0: p.longueur_genome = 200; break;
        case 1: p.longueur_genome = 8; break;
        case 2: p.longueur_genome = 100; break;
        default: break;
        }
        // The single gene starts at bit 0, where any gene laid out above would overlap it.
        if (position != 0)
            erreur("0386458000");
        entrees[0].nom = noms_genes[GENE_TEMOIN];
        entrees[0].debut = 0;
        entrees[0].fin = p.longueur_genome - 1;
        locus_de[GENE_TEMOIN] = 0;
    }

    longueur = p.longueur_genome;
    if (p.longueur_genome > LONGUEUR_MAX)
        erreur("87434545437564");
    if (p.nb_pts_cross > 15)
        erreur("8745437564");
}

const std::string& TableGenes::nom(int locus) const
{
    if (locus < 0 || locus >= NB_LOCI)
        erreur("44606439\n");
    return entrees[locus].nom;
}

void TableGenes::locus_inconnu() { erreur("76672028645\n"); }

void TableGenes::gene_non_declare(int type) { erreur("gene non declare: " + std::to_string(type) + "\n"); }

} // namespace tessara::noyau
