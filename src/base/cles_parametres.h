// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every key of the parameter file, in reading order, with what it means and
// the values a run accepts. The reader checks each value it reads against
// this table; docs/parametres.md is written from it and a test keeps the two
// together.

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessara::noyau {

struct CleParametre {
    CleParametre(std::string cle_, std::string sens_, std::string unite_, std::string defaut_, int min_, int max_,
                 std::string scenarios_, std::string refus_bas_, std::string refus_haut_, std::string raison_)
        : cle(std::move(cle_)), sens(std::move(sens_)), unite(std::move(unite_)), defaut(std::move(defaut_)),
          min(min_), max(max_), scenarios(std::move(scenarios_)), refus_bas(std::move(refus_bas_)),
          refus_haut(std::move(refus_haut_)), raison(std::move(raison_))
    {
    }

    std::string cle;
    std::string sens; // what the value means
    std::string unite;
    std::string defaut; // "obligatoire" when the key must be given
    int min = INT_MIN;  // accepted values: min .. max
    int max = INT_MAX;
    std::string scenarios; // where the value plays a part
    // The messages of values below min and above max that the system has
    // always refused with its own words (kept byte for byte in
    // "tessara.err"); empty: "Erreur fich config : KEY" with the range.
    std::string refus_bas;
    std::string refus_haut;
    // Why the accepted values stop where they do (empty when every 32-bit
    // value is accepted): see the principle at the top of the table.
    std::string raison;
    // A refusal that depends on the mode, checked once the whole file is
    // read (see `verifie_mode`), or values refused inside min..max (see
    // `refuse_de`); empty when there is none.
    std::string condition;
    // Values refused although within min..max: refuse_de..refuse_a (none
    // when refuse_a < refuse_de).
    int refuse_de = 0;
    int refuse_a = -1;
    // What standard error says of a refusal whose message is a code alone
    // ("tessara.err" keeps the code with an empty detail line).
    std::string explication_refus;
    // The value parameters set in code (the embedding interface, a Python
    // dict) take when they leave out a key that only concerns the program's
    // window and outputs; a parameter file must still give it.
    std::optional<int> defaut_en_code;
};

// The whole table, in the order the reader reads the keys.
const std::vector<CleParametre>& cles_parametres();
// The entry of `cle`, or null for a word that is no key.
const CleParametre* cle_parametre(const std::string& cle);

// "MIN..MAX"
std::string texte_plage(const CleParametre& c);

// Stops the run unless `valeur` is accepted for `c`: the fatal error names
// the key, the value and the accepted values.
void verifie_valeur(const CleParametre& c, int valeur);

// The message of the optimiser's evaluation other than 0, 1 and 2 (the code
// the run always stopped with at its first yearly reset).
extern const char* const MESSAGE_EVALUATION;
// Stops the run when a key's value is refused in the run's mode: with
// `simulation` 1, an `evaluation` that names no function.
void verifie_mode(int simulation, int evaluation);

} // namespace tessara::noyau
