#pragma once
// Every key of the parameter file, in reading order, with what it means and
// the values a run accepts. The reader checks each value it reads against
// this table; docs/parametres.md is written from it and a test keeps the two
// together.

#include <climits>
#include <string>
#include <vector>

struct CleParametre {
    std::string cle;
    std::string sens;       // what the value means
    std::string unite;
    std::string defaut;     // "obligatoire" when the key must be given
    int min = INT_MIN;      // accepted values: min .. max
    int max = INT_MAX;
    std::string scenarios;  // where the value plays a part
    // The messages of values below min and above max that the system has
    // always refused with its own words (kept byte for byte in
    // "tessara.err"); empty: "Erreur fich config : KEY" with the range.
    std::string refus_bas;
    std::string refus_haut;
};

// The whole table, in the order the reader reads the keys.
const std::vector<CleParametre>& cles_parametres();
// The entry of `cle`, or null for a word that is no key.
const CleParametre* cle_parametre(const std::string& cle);

// "MIN..MAX"
std::string texte_plage(const CleParametre& c);

// The population cap kills by accidents: one that takes more than this many
// accidents to bring an individual from vitalite_max below vitalite_min makes
// a year of the cap last for hours.
constexpr long long ACCIDENTS_PAR_MORT_MAX = 1000;
// Stops the run when a negative `accident` is too small for the vitality span.
void verifie_accident(int accident, int vitalite_max, int vitalite_min);

// Stops the run unless `valeur` is accepted for `c`: the fatal error names
// the key, the value and the accepted values.
void verifie_valeur(const CleParametre& c, int valeur);
