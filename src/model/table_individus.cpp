// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/table_individus.h"

#include "genetics/table_genes.h"
#include "model/colonnes_annee.h"
#include "model/population.h"

namespace tessara::noyau {

// Flattens the population into one row-major vector of integers, which the two text methods then
// print. Names and values are built in separate passes that must stay in step: the same eight
// fixed fields first, then the same list of declared loci. The walk moves the model's own cursors,
// so each is saved before its loop and put back after it.
TableIndividus table_individus(Population& population, const Contexte& c, int annee)
{
    TableIndividus t;
    t.colonnes = {"year", "group", "individual", "age", "male", "vitality", "score", "coalition"};
    std::vector<int> loci;
    for (int k = 0; k < TableGenes::NB_LOCI; ++k)
        if (!c.genes.nom(k).empty()) {
            loci.push_back(k);
            t.colonnes.push_back(nom_du_locus(c.genes, k));
        }
    // Only a capacity hint: the rows come from the walk itself, so a differing head count costs a
    // reallocation, not a wrong table.
    t.valeurs.reserve(static_cast<std::size_t>(population.effectif) * t.colonnes.size());
    Maillon* courant = population.courant();
    if (population.premier())
        do {
            Groupe* groupe = population.groupe();
            Maillon* curseur = groupe->courant();
            int rang = 0;
            if (groupe->premier())
                do {
                    const Individu& i = *groupe->membre();
                    t.valeurs.insert(t.valeurs.end(),
                                     {annee, groupe->numero_groupe, rang++, i.age, i.est_male(c.p, c.genes) ? 1 : 0,
                                      i.vitalite(), i.score, i.id_coalition});
                    for (int k : loci)
                        t.valeurs.push_back(i.genome.loci[k].valeur);
                } while (groupe->suivant());
            groupe->pointe(curseur);
        } while (population.suivant());
    population.pointe(courant);
    return t;
}

std::string TableIndividus::entete() const
{
    std::string texte;
    for (std::size_t k = 0; k < colonnes.size(); ++k)
        texte += colonnes[k] + (k + 1 < colonnes.size() ? "\t" : "\n");
    return texte;
}

std::string TableIndividus::texte() const
{
    std::string texte;
    texte.reserve(valeurs.size() * 4);
    const std::size_t n = colonnes.size();
    for (std::size_t k = 0; k < valeurs.size(); ++k) {
        texte += std::to_string(valeurs[k]);
        // k + 1 is the number of values written so far: with 8 columns, k = 7 ends the first row
        // and k = 8 opens the second.
        texte += (k + 1) % n == 0 ? '\n' : '\t';
    }
    return texte;
}

} // namespace tessara::noyau
