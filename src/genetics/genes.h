// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads by gene type on a genome's decoded loci, through the gene table of
// the run: the model's rules ask a genome for "its emetteur1", not for
// locus 3.

#include "genetics/genome.h"
#include "genetics/table_genes.h"

namespace tessara::noyau {

class Sortie;

// Reads by gene type on a genome's decoded loci.
int valeur_locus(const Genome& g, int locus);
inline int valeur_gene(const Genome& g, int type, const TableGenes& genes)
{
    return g.loci[genes.locus_du_gene(type)].valeur;
}
inline int max_gene(int type, const TableGenes& genes) { return genes.valeur_max(genes.locus_du_gene(type)); }
bool locus_actif(const Genome& g, int locus);
inline bool gene_actif(const Genome& g, int type, const TableGenes& genes)
{
    return locus_actif(g, genes.locus_du_gene(type));
}
// gene / max as a real, 0 when the maximum is 0.
double rapport_gene(const Genome& g, int type, const TableGenes& genes);
// The loci of a genome on the text display (level 40 and above).
void affiche_loci(const Genome& g, const TableGenes& genes, Sortie& a);

} // namespace tessara::noyau
