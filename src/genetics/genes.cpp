#include "genetics/genes.h"

#include "output/affichage.h"
#include "base/erreur.h"

int valeur_locus(const Genome& g, int locus)
{
    if (locus < 0 || locus >= TableGenes::NB_LOCI)
        erreur("576224598");
    return g.loci[locus].valeur;
}

int max_gene(const Genome&, int type) { return table_genes().valeur_max(table_genes().locus_du_gene(type)); }

bool gene_actif(const Genome& g, int type) { return locus_actif(g, table_genes().locus_du_gene(type)); }

bool locus_actif(const Genome& g, int locus)
{
    if (locus < 0 || locus >= TableGenes::NB_LOCI)
        return false;
    return g.loci[locus].dans_etat(1) != 0;
}

double rapport_gene(const Genome& g, int type)
{
    int max = max_gene(g, type);
    return max == 0 ? 0.0 : static_cast<double>(valeur_gene(g, type)) / max;
}

void affiche_loci(const Genome& g)
{
    Affichage& a = affichage();
    for (int l = 0; l < TableGenes::NB_LOCI; ++l) {
        a.texte(table_genes().nom(l));
        a.texte(".");
        a.entier(g.loci[l].valeur);
        a.texte(".");
        a.entier(g.loci[l].fort);
        a.texte(".");
        a.entier(g.loci[l].exprime);
        a.texte("| ");
    }
}
