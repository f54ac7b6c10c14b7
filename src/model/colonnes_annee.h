#pragma once
// What a run records and shows of each year, for its parameters: the
// columns of the curve data file and the window's curves, with their names
// and values. All of it comes from one table of statistics (in
// colonnes_annee.cpp): adding a statistic is adding a row there.

#include <string>
#include <utility>
#include <vector>

class Parametres;
class TableGenes;
struct ResumeAnnee;
struct Statistique;

class ColonnesAnnee {
public:
    ColonnesAnnee() = default;
    // The columns and curves that `p` selects, named after the genes of
    // `genes` at their loci.
    ColonnesAnnee(const Parametres& p, const TableGenes& genes);

    // The name of each column of a curve data line after the year count.
    std::vector<std::string> noms_colonnes() const;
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
        int valeur(const ResumeAnnee& r) const;
    };
    std::vector<Choix> colonnes_;
    std::vector<Choix> courbes_;
};
