// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/colonnes_annee.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "genetics/table_genes.h"
#include "model/resume_annee.h"
#include "base/erreur.h"
#include "base/parametres.h"

namespace tessara::noyau {

namespace {

// The key that selects a statistic, if any.
enum class Selon { toujours,
                   aff_score_max,
                   aff_score_moyen,
                   aff_distance,
                   aff_locus,
                   aff_ecart };

constexpr int AUCUNE = -1;
// The curve after the last one numbered so far, in table order.
constexpr int SUIVANTE = -2;

bool choisie(const Parametres& p, Selon s, int locus)
{
    switch (s) {
    case Selon::toujours:
        return true;
    case Selon::aff_score_max:
        return p.aff_score_max != 0;
    case Selon::aff_score_moyen:
        return p.aff_score_moyen != 0;
    case Selon::aff_distance:
        return p.aff_distance != 0;
    case Selon::aff_locus:
        return p.aff_locus[locus] != 0;
    case Selon::aff_ecart:
        return p.aff_ecart[locus] != 0;
    }
    return false;
}

// The names of the loci's columns and curves: the gene's name with every
// character other than a letter or a digit made an underscore; "locusK" for
// a locus without a gene; the gene's name then "_locusK" when another locus
// holds a gene of the same name.
std::array<std::string, Parametres::NB_LOCI> noms_des_loci(const TableGenes& table)
{
    std::array<std::string, Parametres::NB_LOCI> genes;
    for (int k = 0; k < Parametres::NB_LOCI; ++k) {
        std::string nom = table.nom(k);
        for (char& c : nom)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        genes[static_cast<std::size_t>(k)] = nom;
    }
    std::array<std::string, Parametres::NB_LOCI> noms;
    for (std::size_t k = 0; k < genes.size(); ++k) {
        const std::string locus = "locus" + std::to_string(k + 1);
        if (genes[k].empty())
            noms[k] = locus;
        else if (std::count(genes.begin(), genes.end(), genes[k]) > 1)
            noms[k] = genes[k] + "_" + locus;
        else
            noms[k] = genes[k];
    }
    return noms;
}

} // namespace

std::string nom_du_locus(const TableGenes& genes, int locus)
{
    return noms_des_loci(genes)[static_cast<std::size_t>(locus)];
}

const char* const ColonnesAnnee::NOM_ANNEE = "year";

struct Statistique {
    bool optimiseur; // a statistic of the optimiser, else of the scenarios
    const char* nom; // with `par_locus`, put before the locus's name
    // The experiment tool's former name of its column ("" : none; with
    // `par_locus`, followed by the locus number).
    const char* ancien;
    const char* sens; // with `par_locus`, followed by the locus number
    bool par_locus;   // one for each locus whose key is set, in locus order
    int colonne;      // rank among the file's columns, or AUCUNE
    Selon colonne_selon;
    int courbe; // the window's curve number, SUIVANTE or AUCUNE
    Selon courbe_selon;
    // Measured on the first group: no point on its curve without one (the
    // curve keeps its number all the same).
    bool du_premier_groupe;
    int (*valeur)(const ResumeAnnee& r, int locus);
};

namespace {

// The optimiser records its first group's figures, always, and shows the
// whole population's best score. The scenarios record the means then the
// distance, and show the distance, the means, then the deviations.
const Statistique STATISTIQUES[] = {
    {true, "score_max", "score_max", "best ranking score of the first group", false, 0, Selon::toujours, AUCUNE,
     Selon::toujours, true, [](const ResumeAnnee& r, int) { return r.score_max; }},
    {true, "score_max_population", "", "best ranking score of the whole population", false, AUCUNE,
     Selon::toujours, 1, Selon::aff_score_max, false, [](const ResumeAnnee& r, int) { return r.score_max_population; }},
    {true, "score_moyen", "score_moyen", "mean ranking score of the first group", false, 1, Selon::toujours, 3,
     Selon::aff_score_moyen, true, [](const ResumeAnnee& r, int) { return r.score_moyen; }},
    {true, "distance", "distance", "mean genetic distance in the first group, in hundredths", false, 2,
     Selon::aff_distance, 4, Selon::aff_distance, true, [](const ResumeAnnee& r, int) { return r.distance; }},
    {true, "bosses", "bosses", "refused moves of the best genome's maze walk (0 for the other evaluations)", false,
     3, Selon::toujours, AUCUNE, Selon::toujours, true, [](const ResumeAnnee& r, int) { return r.bosses; }},
    {true, "demi_tours", "demi_tours", "reversals of the best genome's maze walk (0 for the other evaluations)",
     false, 4, Selon::toujours, AUCUNE, Selon::toujours, true, [](const ResumeAnnee& r, int) { return r.demi_tours; }},

    {false, "distance", "distance", "mean genetic distance in the first group, in hundredths", false, 1,
     Selon::aff_distance, SUIVANTE, Selon::aff_distance, true, [](const ResumeAnnee& r, int) { return r.distance; }},
    {false, "", "locus", "mean of the gene, normalised, in hundredths, at locus ", true, 0, Selon::aff_locus,
     SUIVANTE, Selon::aff_locus, false,
     [](const ResumeAnnee& r, int k) { return r.moyennes[static_cast<std::size_t>(k)]; }},
    {false, "ecart_", "", "deviation of the gene, normalised, in hundredths, at locus ", true, AUCUNE,
     Selon::toujours, SUIVANTE, Selon::aff_ecart, false,
     [](const ResumeAnnee& r, int k) { return r.ecarts[static_cast<std::size_t>(k)]; }},
};

} // namespace

namespace {

// A user's own column: its value is the scenario's record, number `locus`.
const Statistique PROPRE = {false, "", "", "", false, AUCUNE, Selon::toujours, AUCUNE, Selon::toujours, false,
                            [](const ResumeAnnee& r, int k) {
                                const auto i = static_cast<std::size_t>(k);
                                return i < r.propres.size() ? r.propres[i] : 0;
                            }};

bool nom_valable(const std::string& nom)
{
    if (nom.empty() || !std::islower(static_cast<unsigned char>(nom[0])))
        return false;
    return std::all_of(nom.begin(), nom.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

} // namespace

ColonnesAnnee::ColonnesAnnee(const Parametres& p, const TableGenes& genes, const std::vector<DescriptionColonne>* propres)
{
    const bool optimiseur = p.simulation == 1;
    const auto loci = noms_des_loci(genes);
    auto nom = [&](const Statistique& s, int k) {
        return s.par_locus ? s.nom + loci[static_cast<std::size_t>(k)] : std::string(s.nom);
    };
    int suivante = 0;
    for (const Statistique& s : STATISTIQUES) {
        if (s.optimiseur != optimiseur)
            continue;
        const int nombre = s.par_locus ? Parametres::NB_LOCI : 1;
        for (int k = 0; k < nombre; ++k) {
            if (s.colonne != AUCUNE && choisie(p, s.colonne_selon, k))
                colonnes_.push_back({&s, k, s.colonne, nom(s, k)});
            if (s.courbe != AUCUNE && choisie(p, s.courbe_selon, k))
                courbes_.push_back({&s, k, s.courbe == SUIVANTE ? suivante++ : s.courbe, nom(s, k)});
        }
    }
    std::stable_sort(colonnes_.begin(), colonnes_.end(),
                     [](const Choix& a, const Choix& b) { return a.numero < b.numero; });
    if (!propres)
        return;
    // Every name a built-in column or curve could take in this run, chosen
    // or not.
    std::vector<std::string> pris = {NOM_ANNEE};
    for (const Statistique& s : STATISTIQUES)
        for (int k = 0; k < (s.par_locus ? Parametres::NB_LOCI : 1); ++k)
            pris.push_back(nom(s, k));
    const int rang = static_cast<int>(colonnes_.size());
    for (std::size_t k = 0; k < propres->size(); ++k) {
        const DescriptionColonne& d = (*propres)[k];
        if (!nom_valable(d.nom))
            erreur("scenario " + std::to_string(p.scenario) + " : colonne \"" + d.nom + "\"",
                   "le nom d'une colonne s'ecrit en minuscules, chiffres et _, en commencant par une lettre");
        if (std::find(pris.begin(), pris.end(), d.nom) != pris.end())
            erreur("scenario " + std::to_string(p.scenario) + " : colonne \"" + d.nom + "\" deja prise",
                   "une colonne du scenario porte un nom qu'aucune autre colonne ne porte (tessara --colonnes)");
        pris.push_back(d.nom);
        const int i = static_cast<int>(k);
        colonnes_.push_back({&PROPRE, i, rang + i, d.nom, d.sens});
        if (suivante < NB_COURBES)
            courbes_.push_back({&PROPRE, i, suivante++, d.nom, d.sens});
    }
}

int ColonnesAnnee::Choix::valeur(const ResumeAnnee& r) const { return statistique->valeur(r, locus); }

DescriptionColonne ColonnesAnnee::Choix::description() const
{
    if (statistique == &PROPRE)
        return {nom, "", sens};
    const std::string numero_locus = statistique->par_locus ? std::to_string(locus + 1) : "";
    return {nom, *statistique->ancien ? statistique->ancien + numero_locus : "", statistique->sens + numero_locus};
}

std::vector<std::string> ColonnesAnnee::noms_colonnes() const
{
    std::vector<std::string> noms;
    for (const Choix& c : colonnes_)
        noms.push_back(c.nom);
    return noms;
}

std::vector<DescriptionColonne> ColonnesAnnee::description() const
{
    std::vector<DescriptionColonne> d = {{NOM_ANNEE, NOM_ANNEE, "the year count"}};
    for (const Choix& c : colonnes_)
        d.push_back(c.description());
    return d;
}

std::vector<std::string> ColonnesAnnee::noms_courbes() const
{
    std::vector<std::string> noms;
    for (const Choix& c : courbes_) {
        const auto numero = static_cast<std::size_t>(c.numero);
        if (noms.size() <= numero)
            noms.resize(numero + 1);
        noms[numero] = c.nom;
    }
    return noms;
}

std::vector<int> ColonnesAnnee::ligne(const ResumeAnnee& r) const
{
    std::vector<int> valeurs;
    valeurs.reserve(colonnes_.size());
    for (const Choix& c : colonnes_)
        valeurs.push_back(c.valeur(r));
    return valeurs;
}

std::vector<std::pair<int, int>> ColonnesAnnee::points(const ResumeAnnee& r) const
{
    std::vector<std::pair<int, int>> points;
    for (const Choix& c : courbes_)
        if (r.avec_groupe || !c.statistique->du_premier_groupe)
            points.emplace_back(c.numero, c.valeur(r));
    return points;
}

} // namespace tessara::noyau
