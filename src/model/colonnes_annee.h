// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run records and shows of each year, for its parameters: the
// columns of the curve data file and the window's curves, with their names
// and values. All of it comes from one table of statistics (in
// colonnes_annee.cpp): adding a statistic is adding a row there.
//
// The names are the ones every output uses (the window's legend, the
// embedding interface, the Python module, the program's `--colonnes`): lower
// case letters, digits and underscores, starting with a letter, unique in a
// run, so that they serve as column names in pandas or R as they are.

#include <string>
#include <utility>
#include <vector>

namespace tessara::noyau {

class Parametres;
class TableGenes;
struct ResumeAnnee;
struct Statistique;

// One column of a curve data line, as its readers name it.
struct DescriptionColonne {
    std::string nom;
    // The name the experiment tool's tables gave it before the columns had
    // one name everywhere ("locus2" for the mean of locus 2), for reading
    // older tables; empty for a statistic they never held.
    std::string ancien;
    std::string sens; // what the value is, with its unit
};

// The name the columns give locus `locus` (0 to 6): its gene's name made
// a column name, "locusK" without a gene.
std::string nom_du_locus(const TableGenes& genes, int locus);

class ColonnesAnnee {
public:
    // The first column of every curve data line: the year count.
    static const char* const NOM_ANNEE;

    ColonnesAnnee() = default;
    // The window's curves are numbered 0 to NB_COURBES - 1.
    static constexpr int NB_COURBES = 8;

    // The columns and curves that `p` selects, named after the genes of
    // `genes` at their loci, then a user's scenario's own columns `propres`
    // (and its curves, as long as the window has room). A name of
    // `propres` that is not lower case letters, digits and underscores
    // starting with a letter, or that a built-in column could have, or
    // given twice, is a fatal error.
    ColonnesAnnee(const Parametres& p, const TableGenes& genes, const std::vector<DescriptionColonne>* propres = nullptr);

    // The name of each column of a curve data line after the year count.
    std::vector<std::string> noms_colonnes() const;
    // Every column of a curve data line, the year count first.
    std::vector<DescriptionColonne> description() const;
    // The name of each curve by number; "" for the unused numbers.
    std::vector<std::string> noms_courbes() const;
    // The values of the year's curve data line after the year count.
    std::vector<int> ligne(const ResumeAnnee& r) const;
    // The year's points for the window: curve number and value.
    std::vector<std::pair<int, int>> points(const ResumeAnnee& r) const;

private:
    struct Choix {
        const Statistique* statistique;
        int locus;
        int numero; // column rank, or curve number
        std::string nom;
        std::string sens = {}; // a user's column's meaning (else the table's)
        int valeur(const ResumeAnnee& r) const;
        DescriptionColonne description() const;
    };
    std::vector<Choix> colonnes_;
    std::vector<Choix> courbes_;
};

} // namespace tessara::noyau
