// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/genes.h"

#include "genetics/sortie.h"
#include "base/erreur.h"

namespace tessara::noyau {

// Bounds-aware reads of the loci that Genome::expression decoded, plus their text dump. Bits
// changed after that decoding do not show here.
int valeur_locus(const Genome& g, int locus)
{
    if (locus < 0 || locus >= TableGenes::NB_LOCI)
        erreur("576224598");
    return g.loci[locus].valeur;
}

// Unlike valeur_locus, a bad index answers false. With maximum 15, activity starts at 12; an
// undecoded locus is inactive.
bool locus_actif(const Genome& g, int locus)
{
    if (locus < 0 || locus >= TableGenes::NB_LOCI)
        return false;
    return g.loci[locus].dans_etat(1) != 0;
}

double rapport_gene(const Genome& g, int type, const TableGenes& genes)
{
    // A zero maximum would divide by zero; otherwise 3 of 15 gives 0.2.
    int max = max_gene(type, genes);
    return max == 0 ? 0.0 : static_cast<double>(valeur_gene(g, type, genes)) / max;
}

void affiche_loci(const Genome& g, const TableGenes& genes, Sortie& a)
{
    for (int l = 0; l < TableGenes::NB_LOCI; ++l) {
        a.texte(genes.nom(l));
        a.texte(".");
        a.entier(g.loci[l].valeur);
        a.texte(".");
        a.entier(g.loci[l].fort);
        a.texte(".");
        a.entier(g.loci[l].exprime);
        a.texte("| ");
    }
}

} // namespace tessara::noyau
