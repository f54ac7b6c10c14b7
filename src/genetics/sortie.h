// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the model and the genetics of a run report to its outputs: the items
// of the text display, the genome pictures row by row, the patron-follower
// pairs that go with a picture, the best genome's maze. The model never
// opens a file or touches a window: it reports here, through its context,
// and the run attaches the listener that turns the reports into files, the
// window's picture and the text display (output/sorties.h).
//
// Every report does nothing here: a listener overrides what it listens to.

#include <string_view>

namespace tessara::noyau {

class Sortie {
public:
    virtual ~Sortie() = default;

    // The text display at the level the parameters ask for: a text, an
    // integer item, the end of a line, a move to the next column that is a
    // multiple of `largeur`, a labelled value of the retained table
    // (`dernier` closes the table).
    virtual void texte(std::string_view) {}
    virtual void entier(int) {}
    virtual void fin_ligne() {}
    virtual void tabule(int) {}
    virtual void retient(std::string_view, int, bool) {}

    // Genome pictures: whether one is due at this period (a non-zero `force`
    // asks for one whatever the period), then its rows (one byte per bit),
    // its end; and the end of each recording period.
    virtual bool image_due(int) { return false; }
    virtual void debut_image(int, int) {}
    virtual void ligne_image(const unsigned char*, int) {}
    virtual void fin_image() {}
    virtual void fin_periode() {}

    // The first group's patron-follower pairs, with each picture: the
    // group's size, each pair's alliance numbers (patron, follower), and at
    // the end how many individuals were numbered.
    virtual void debut_alliances(int) {}
    virtual void alliance(int, int) {}
    virtual void fin_alliances(int, int) {}

    // The best genome's maze: its drawing, then its walk, a line per step.
    virtual void dessin_labyrinthe(std::string_view) {}
    virtual void chemin_labyrinthe(std::string_view) {}
};

} // namespace tessara::noyau
