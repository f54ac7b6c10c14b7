// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The free parameters `parametre1`..`parametre15` by what they mean, scenario
// by scenario (docs/parametres.md gives the same table for the user): the
// rules read "the cost of an offer", not "parametre 2". Each accessor is the
// free parameter itself, fatal ("3957105884") when the file did not give it.
// Each scenario's file under model/scenarios/ says which of them it reads.

#include "base/parametres.h"

namespace tessara::noyau {

namespace libres {

// The maze walk (simulation 1, evaluation 0).
inline int encombrement_max(const Parametres& p) { return p.parametre(1); }    // crowding counted per cell, at most
inline int score_par_pas(const Parametres& p) { return p.parametre(2); }       // per step saved
inline int score_par_bosse(const Parametres& p) { return p.parametre(3); }     // per bump avoided
inline int score_par_demi_tour(const Parametres& p) { return p.parametre(4); } // per reversal avoided

// Exchange with return (scenario 3), coalitions (4), patronage (7).
inline int offre_max(const Parametres& p) { return p.parametre(1); }              // 3: largest offer; 4: offer scale
inline int cout_offre(const Parametres& p) { return p.parametre(2); }             // 3, 4, 7: percent of the offer
inline int part_a_rendre(const Parametres& p) { return p.parametre(3); }          // 3: percent of the offer to share back
inline int cout_retour(const Parametres& p) { return p.parametre(4); }            // 3, 4, 7: percent of the return
inline int dotation(const Parametres& p) { return p.parametre(5); }               // 4: yearly endowment scale, score per return;
                                                                                  // 7: start amount per point of efficacite
inline int score_d_efficacite(const Parametres& p) { return p.parametre(6); }     // 4: when echelle_score is 0
inline int enfants_en_plus(const Parametres& p) { return p.parametre(7); }        // 4: for scores above the group mean
inline int echelle_score(const Parametres& p) { return p.parametre(9); }          // 4: by the coalition's efficacite; 7: rank curve
inline int hors_coalition(const Parametres& p) { return p.parametre(10); }        // 3, 4: per mille chance outside one's coalition
inline int vitalite_du_score(const Parametres& p) { return p.parametre(12); }     // 4: percent of the score
inline int retours_max(const Parametres& p) { return p.parametre(13); }           // 3, 4: returns a partner makes in a year
inline int disciples_max(const Parametres& p) { return p.parametre(13); }         // 7: at a full "coalition" gene
inline int seuil_depart(const Parametres& p) { return p.parametre(14); }          // 3: leave a coalition returning less (percent)
inline int vitalite_par_disciple(const Parametres& p) { return p.parametre(14); } // 7

// Vitality bonus (scenario 6).
inline int bonus_favorable(const Parametres& p) { return p.parametre(1); } // own bonus at a full "favorable" gene
inline int bonus_de_groupe(const Parametres& p) { return p.parametre(2); } // at a full group mean

} // namespace libres

} // namespace tessara::noyau
