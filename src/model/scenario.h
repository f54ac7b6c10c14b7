// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scenarios of the social simulation and what sets each apart: one
// `Regles` record per scenario, each defined in the file of its family
// under model/scenarios/ (which the rest of the model never includes: the
// scenarios build on the model, the model only asks this table).
//
//   3  echange_avec_retour  exchange with return            scenarios/echange_avec_retour.cpp
//   4  coalitions           coalition offers and summary    scenarios/coalitions.cpp
//   5  barbe_verte          green-beard mate choice         scenarios/barbe_verte.cpp
//   6  gene_favorable       vitality bonus                  scenarios/gene_favorable.cpp
//   7  parrainage           patronage                       scenarios/parrainage.cpp
//
// Scenarios 0 to 2 (and the optimiser, scenario 0) have no rule of their
// own. A user's scenario, from 100 up, is the run's (its context's
// `utilisateur`, scenarios/utilisateur.h). The rest of the model asks
// `regles(scenario, context)` for a rule and does nothing where it is null:
// an index into the table, then one call through a pointer (the exchange
// loop looks its record up once per round).

#include "model/contexte.h"

namespace tessara::noyau {

class Groupe;
class Individu;

namespace scenarios {

struct Regles {
    // The exchanges: a scenario with `offre` runs the year's rounds.
    // Amount offered, before its cost and noise.
    int (*offre)(const Individu& i, const Contexte& c) = nullptr;
    // Amount returned for `montant` received, before its cost and noise.
    int (*reponse)(const Individu& i, int montant, const Contexte& c) = nullptr;
    // Partners are looked for in one's own coalition first.
    bool partenaire_de_coalition = false;
    // p's partner, chosen by the scenario (null: no exchange this round);
    // without it, drawn.
    Individu* (*partenaire)(Groupe& g, Individu& p, const Contexte& c) = nullptr;
    // What p's offer of `a` (cost paid, noise drawn) to q brings about.
    void (*resout)(Groupe& g, Individu& p, Individu& q, int a, const Contexte& c) = nullptr;
    // `resout` changes no member's coalition but p's and q's and moves no
    // member: a round's partner draws may then read the members and their
    // coalitions by rank from arrays kept in step (Groupe::echange).
    bool resout_entre_les_deux = false;

    // The year around the exchanges: each member before them, the group after.
    void (*debut_annee)(Individu& i, const Contexte& c) = nullptr;
    void (*fin_annee)(Groupe& g, const Contexte& c) = nullptr;

    // Vitality added when ageing: the member's own, then the group's share
    // (figured once per group and year).
    int (*bonus_individuel)(const Individu& i, const Contexte& c) = nullptr;
    int (*bonus_de_groupe)(const Groupe& g, const Contexte& c) = nullptr;

    // Whether i takes `autre` as a mate; null takes anyone.
    bool (*accepte)(const Individu& i, const Individu& autre, const Contexte& c) = nullptr;
    // Children allowed beyond the drawn quota, from the group's mean score.
    int (*enfants_en_plus)(const Individu& i, float score_moyen, const Contexte& c) = nullptr;
};

inline constexpr Regles aucune{};
extern const Regles echange_avec_retour;
extern const Regles coalitions;
extern const Regles barbe_verte;
extern const Regles gene_favorable;
extern const Regles parrainage;

inline constexpr int NB_SCENARIOS = 8;
inline const Regles* const table[NB_SCENARIOS] = {&aucune, &aucune, &aucune, &echange_avec_retour,
                                                  &coalitions, &barbe_verte, &gene_favorable, &parrainage};

// The program's own scenarios. Any number outside the table (not a value
// the parameter file accepts) has no rule either. The model asks
// `regles(scenario, context)`, which knows the user's scenarios too.
inline const Regles& regles_du_programme(int scenario)
{
    return scenario >= 0 && scenario < NB_SCENARIOS ? *table[scenario] : aucune;
}

// The first number of a user's scenario.
inline constexpr int PREMIER_UTILISATEUR = 100;

struct Utilisateur;
const Regles& regles_utilisateur(const Utilisateur& u);
// The group whose year begins, for the user's views of its members.
void groupe_en_cours(const Utilisateur& u, const Groupe& g);
// The partner the offer about to be made goes to.
void partenaire_en_cours(const Utilisateur& u, const Individu& q);

// The rules of `scenario` in the run of `c`: a user's from 100 up.
inline const Regles& regles(int scenario, const Contexte& c)
{
    if (scenario >= PREMIER_UTILISATEUR) [[unlikely]]
        return c.utilisateur ? regles_utilisateur(*c.utilisateur) : aucune;
    return regles_du_programme(scenario);
}

} // namespace scenarios

} // namespace tessara::noyau
