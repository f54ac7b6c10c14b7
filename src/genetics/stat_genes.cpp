// SPDX-License-Identifier: GPL-3.0-or-later
#include "genetics/stat_genes.h"

#include <cmath>

#include "genetics/genome.h"
#include "genetics/table_genes.h"
#include "base/erreur.h"

namespace tessara::noyau {

// Accumulates per-locus counts and sums, then converts the sums in place into normalised figures.
// A record is cleared, filled by additions or merges, and finalised once. After that the sums hold
// means and deviations, so further additions, merges or a second finalisation would mix units; the
// counts stay as they were.
void StatGenes::raz()
{
    for (int l = 0; l < NB_LOCI; ++l)
        for (int k = 0; k < 2; ++k) {
            comptes[l][k] = 0;
            sommes[l][k] = 0;
        }
}

void StatGenes::fusionne(const StatGenes& autre)
{
    for (int l = 0; l < NB_LOCI; ++l)
        for (int k = 0; k < 2; ++k) {
            comptes[l][k] += autre.comptes[l][k];
            sommes[l][k] += autre.sommes[l][k];
        }
}

void StatGenes::finalise(int n, const TableGenes& genes)
{
    if (n <= 0)
        return;
    for (int l = 0; l < NB_LOCI; ++l) {
        double m = sommes[l][0] / n;
        // Mean of the squares minus square of the mean: values 2 and 4 give 20 / 2 - 3 * 3 = 1,
        // and with a maximum of 7 the stored mean is 3 / 7.
        double variance = sommes[l][1] / n - m * m;
        // Rounding can leave a tiny negative variance when all values are equal.
        double ecart = variance > 0 ? std::sqrt(variance) : 0.0;
        double max = genes.valeur_max(l);
        sommes[l][0] = max != 0 ? m / max : 0.0;
        sommes[l][1] = max != 0 ? ecart / max : 0.0;
    }
}

bool StatGenes::operator==(const StatGenes& autre) const
{
    for (int l = 0; l < NB_LOCI; ++l)
        for (int k = 0; k < 2; ++k)
            if (comptes[l][k] != autre.comptes[l][k] || sommes[l][k] != autre.sommes[l][k])
                return false;
    return true;
}

int StatGenes::compte(int locus, int k) const
{
    if (locus < 0 || locus >= NB_LOCI || k < 0 || k >= 2)
        erreur("204856392\n");
    return comptes[locus][k];
}

} // namespace tessara::noyau
