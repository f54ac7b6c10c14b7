// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display link: the only road from the simulation to the window.
//
// It keeps the display period and the tick count, lets through only the
// curve points of ticks that are multiples of the period, and forwards genome
// pictures. The window itself is an abstract `FenetreTrace`, implemented by
// the display layer; without one (display level 4 or below, or a build
// without Qt) the run is headless: points are dropped, pictures go to files.

#include <string>
#include <vector>

namespace tessara::noyau {

// What the display link needs of the main window.
class FenetreTrace {
public:
    virtual ~FenetreTrace() = default;
    virtual int periode() const = 0;
    virtual void fixe_periode(int p) = 0;
    virtual int ajoute_point(int courbe, int x, int y) = 0;
    virtual void debut_photo(int largeur, int hauteur) = 0;
    virtual void ligne_photo(const unsigned char* ligne, int n) = 0;
    // The name shown beside the colour marker of a curve.
    virtual void nomme_courbe(int /*courbe*/, const std::string& /*nom*/) {}
    // Runs the event loop (continuous when `mode` is 1, else paused) until the
    // user quits.
    virtual int lance_boucle(int mode) = 0;
};

// Creates the application and shows the main window; stops the run with a
// fatal error when no display can be opened. Registered by the display layer.
using OuvreFenetre = FenetreTrace* (*)(const std::string& nom_base);
void enregistre_ouverture_fenetre(OuvreFenetre ouvre);

// Message of the fatal error for a windowed run on a machine without display.
extern const char* const MESSAGE_SANS_AFFICHAGE;

class Trace {
public:
    Trace() = default;
    // With `niveau` above 4 the main window is created and shown.
    Trace(const std::string& nom_base, int niveau);

    int lance(int mode);
    void fixe_periode(int p, int transmet);
    int avance();
    void point_courbe(int courbe, int valeur);
    void point_a(int courbe, int x, int y);
    void debut_photo(int largeur, int hauteur);
    void ligne_photo(const unsigned char* ligne, int n);
    // Names the window's curves, by curve number; an empty name is none.
    void nomme_courbes(const std::vector<std::string>& noms);

    int periode() const { return periode_; }
    int compteur() const { return compteur_; }
    int fenetre_active() const { return fenetre_active_; }

    // Test support: drive a fake window.
    void attache_fenetre(FenetreTrace* fenetre);

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

private:
    int periode_ = 1;
    int compteur_ = 0;
    int fenetre_active_ = 0;
    FenetreTrace* fenetre_ = nullptr; // lives until the process exits
};

} // namespace tessara::noyau
