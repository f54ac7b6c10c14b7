// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text display to which every `affiche` of the model writes.
//
// It shows nothing: it only keeps its line and column counts and its table of
// retained values, so that the display calls keep their order, their side
// effects and their one failure (a 16th retained value).

#include <string_view>

namespace tessara::noyau {

class Affichage {
public:
    static constexpr int LARGEUR_LIGNE = 76;
    static constexpr int MAX_RETENUES = 15;

    void texte(std::string_view s);
    // An integer item, written "%d.".
    void entier(int v);
    void fin_ligne();
    // Moves to the next column that is a multiple of `largeur`.
    void tabule(int largeur);
    // A labelled value of the retained table (labels of at most 4
    // characters); `dernier` closes the table.
    void retient(std::string_view etiquette, int valeur, bool dernier);

    int ligne() const { return ligne_; }
    int colonne() const { return colonne_; }

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

private:
    int ligne_ = 0;
    int colonne_ = 0;
    int retenues_ = 0;
};

} // namespace tessara::noyau
