// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/affichage.h"

#include <string>

#include "base/erreur.h"

namespace tessara::noyau {

// Tracks where text would land without keeping it: each item adds its length to the column, and
// going past 76 starts a new line at column 0, the excess being dropped rather than carried over.
void Affichage::texte(std::string_view s)
{
    colonne_ += static_cast<int>(s.size());
    if (colonne_ > LARGEUR_LIGNE)
        fin_ligne();
}

void Affichage::entier(int v) { texte(std::to_string(v) + "."); }

void Affichage::fin_ligne()
{
    ++ligne_;
    colonne_ = 0;
}

void Affichage::tabule(int largeur)
{
    // The stop is strictly further on: with a width of 8, column 8 moves to 16.
    if (largeur > 0)
        colonne_ = (colonne_ / largeur + 1) * largeur;
    if (colonne_ > LARGEUR_LIGNE)
        fin_ligne();
}

void Affichage::retient(std::string_view etiquette, int valeur, bool dernier)
{
    if (retenues_ >= MAX_RETENUES)
        erreur("erreur retenues");
    ++retenues_;
    texte(etiquette.substr(0, 4));
    entier(valeur);
    if (dernier)
        retenues_ = 0;
}

} // namespace tessara::noyau
