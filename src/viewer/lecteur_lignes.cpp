// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/lecteur_lignes.h"

#include <cctype>
#include <climits>

// Turns a stream of characters into rows of integers with a small state machine that can pause
// anywhere. avance feeds characters one by one to traite, which moves pas_ from step to step and
// calls garde_valeur when a value's digits end. The step, the sign, the partial value and the
// count live in members, so a row cut short by the budget resumes at the next call. commence comes
// first for each file, and a completed row stays readable until the next avance.
void LecteurLignes::commence(std::FILE* f)
{
    fichier_ = f;
    pas_ = Pas::avant;
    fini_ = f == nullptr;
    arrete_ = false;
    ligne_ = 1;
    nombre_ = 0;
    ligne_rendue_ = false;
}

// Clamps to the int range: 99999999999 stops growing at 9999999999 in traite and is stored here as
// 2147483647. Once nombre_ is 8, further values are dropped.
void LecteurLignes::garde_valeur()
{
    long long v = negatif_ ? -valeur_ : valeur_;
    if (nombre_ < NB_VALEURS)
        valeurs_[nombre_++] = static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX
                                                                                   : v);
}

bool LecteurLignes::traite(int c)
{
    switch (pas_) {
    case Pas::retour_chariot:
        // CR LF ends the line as LF does; anything else starts the next value.
        if (c == '\n') {
            ++ligne_;
            return true;
        }
        pas_ = Pas::avant;
        [[fallthrough]];
    case Pas::avant:
        // The end of the file also hands over a row, so a last line without a line feed is kept;
        // after a final line feed that row has nombre_ 0. The next avance returns fin.
        if (c == EOF) {
            fini_ = true;
            return true;
        }
        if (std::isspace(c)) {
            if (c == '\n')
                ++ligne_;
            return false;
        }
        negatif_ = false;
        valeur_ = 0;
        if (c == '+' || c == '-') {
            negatif_ = c == '-';
            pas_ = Pas::signe;
            return false;
        }
        if (!std::isdigit(c)) {
            // Values read before the bad token are still delivered: 1, 2 then abc gives a row of
            // two.
            arrete_ = fini_ = true;
            return true;
        }
        valeur_ = c - '0';
        pas_ = Pas::chiffres;
        return false;
    case Pas::signe:
        if (c == EOF || !std::isdigit(c)) {
            arrete_ = fini_ = true;
            return true;
        }
        valeur_ = c - '0';
        pas_ = Pas::chiffres;
        return false;
    case Pas::chiffres:
        if (c != EOF && std::isdigit(c)) {
            if (valeur_ <= INT_MAX)
                valeur_ = valeur_ * 10 + (c - '0');
            return false;
        }
        garde_valeur();
        pas_ = Pas::avant;
        if (c == EOF) {
            fini_ = true;
            return true;
        }
        // The character after a value separates it from the next one.
        if (c == '\n') {
            ++ligne_;
            return true;
        }
        if (c == '\r')
            pas_ = Pas::retour_chariot;
        return false;
    }
    return false;
}

LecteurLignes::Etat LecteurLignes::avance(std::size_t budget)
{
    if (ligne_rendue_) {
        ligne_rendue_ = false;
        nombre_ = 0;
        // After CR LF the step is still retour_chariot; without this reset, the line feed of a
        // blank line right behind would complete an empty row.
        pas_ = Pas::avant;
    }
    // A read error ends the file as its end does.
    if (fini_ || !fichier_ || std::ferror(fichier_))
        return Etat::fin;
    for (std::size_t k = 0; k < (budget ? budget : 1); ++k) {
        if (traite(std::getc(fichier_))) {
            ligne_rendue_ = true;
            return Etat::ligne;
        }
    }
    return Etat::en_cours;
}
