#pragma once
// Reads by gene type on a genome's decoded loci, through the gene table of
// the run: the model's rules ask a genome for "its emetteur1", not for
// locus 3.

#include "genetics/genome.h"
#include "genetics/table_genes.h"

// Reads by gene type on a genome's decoded loci.
int valeur_locus(const Genome& g, int locus);
inline int valeur_gene(const Genome& g, int type) { return g.loci[table_genes().locus_du_gene(type)].valeur; }
int max_gene(const Genome& g, int type);
bool gene_actif(const Genome& g, int type);
bool locus_actif(const Genome& g, int locus);
// gene / max as a real, 0 when the maximum is 0.
double rapport_gene(const Genome& g, int type);
// The loci of a genome on the text display (level 40 and above).
void affiche_loci(const Genome& g);
