// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reading of a curve data file, line by line, without any window: the
// viewer's step function plots what it gives. A line may be read over
// several calls, at most a given number of characters each, so that a
// single huge line never blocks the window.
//
// A line holds integers separated by one character each (a tab in tessara's
// files); LF or CR LF ends it. Values beyond the int range are held at its
// ends; the ninth and later values of a line are read and dropped. A token
// that is not a number stops the reading there, as the end of the file does.

#include <array>
#include <cstddef>
#include <cstdio>

class LecteurLignes {
public:
    static constexpr int NB_VALEURS = 8;

    enum class Etat {
        ligne,    // a line is complete: `valeurs` and `nombre` hold it
        en_cours, // the character budget ran out inside a line
        fin,      // nothing more to read
    };

    // Starts reading `f` (not owned) from its current position.
    void commence(std::FILE* f);

    // Reads at most `budget` characters (at least one).
    Etat avance(std::size_t budget);

    const std::array<int, NB_VALEURS>& valeurs() const { return valeurs_; }
    int nombre() const { return nombre_; }
    // Whether the reading stopped at a token that is not a number, and on
    // which line (from 1).
    bool arrete() const { return arrete_; }
    int ligne_courante() const { return ligne_; }

private:
    enum class Pas { avant,
                     signe,
                     chiffres,
                     retour_chariot };

    // One character (EOF included) in the current step; true when the line
    // is complete.
    bool traite(int c);
    void garde_valeur();

    std::FILE* fichier_ = nullptr;
    Pas pas_ = Pas::avant;
    bool fini_ = true;
    bool arrete_ = false;
    int ligne_ = 1;
    bool negatif_ = false;
    long long valeur_ = 0;
    std::array<int, NB_VALEURS> valeurs_{};
    int nombre_ = 0;
    // The line just completed: the next call starts a new one.
    bool ligne_rendue_ = false;
};
