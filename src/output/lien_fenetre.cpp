// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/lien_fenetre.h"

#include "base/erreur.h"

namespace tessara::noyau {

// Passes the run's calls on to the window when one is attached. The opener must be registered
// before a `Trace` is built with `niveau` above 4, or the run stops. `avance` moves the tick count
// against which later points are filtered.
const char* const MESSAGE_SANS_AFFICHAGE =
    "pas d'affichage disponible: lancer sans fenetre avec niveau_affichage 4 ou moins";

namespace {
OuvreFenetre ouverture = nullptr;
} // namespace

void enregistre_ouverture_fenetre(OuvreFenetre ouvre) { ouverture = ouvre; }

Trace::Trace(const std::string& nom_base, int niveau)
{
    if (niveau > 4) {
        if (!ouverture)
            erreur(MESSAGE_SANS_AFFICHAGE);
        attache_fenetre(ouverture(nom_base));
    }
}

void Trace::attache_fenetre(FenetreTrace* fenetre)
{
    fenetre_ = fenetre;
    fenetre_active_ = fenetre ? 1 : 0;
}

int Trace::lance(int mode)
{
    if (fenetre_) {
        // Sent before the loop starts, because `avance` reads the period back from the window.
        fenetre_->fixe_periode(periode_);
        fenetre_->lance_boucle(mode);
    }
    return 1;
}

void Trace::fixe_periode(int p, int transmet)
{
    periode_ = p;
    // With a window and `transmet` 0, the new period lasts only until the next `avance`.
    if (transmet && fenetre_)
        fenetre_->fixe_periode(p);
}

int Trace::avance()
{
    if (fenetre_)
        periode_ = fenetre_->periode();
    // Keeps the remainder in `point_a` defined.
    if (periode_ == 0)
        periode_ = 1;
    ++compteur_;
    return periode_;
}

void Trace::point_courbe(int courbe, int valeur)
{
    if (fenetre_active_)
        point_a(courbe, compteur_, valeur);
}

void Trace::point_a(int courbe, int x, int y)
{
    if (periode_ == 0)
        erreur("trace: periode nulle");
    // The tick decides, not `x`: with period 5, ticks 5 and 10 pass and 7 is dropped.
    if (compteur_ % periode_ != 0 || !fenetre_)
        return;
    fenetre_->ajoute_point(courbe, x, y);
}

void Trace::debut_photo(int largeur, int hauteur)
{
    if (fenetre_)
        fenetre_->debut_photo(largeur, hauteur);
}

void Trace::ligne_photo(const unsigned char* ligne, int n)
{
    if (fenetre_)
        fenetre_->ligne_photo(ligne, n);
}

void Trace::nomme_courbes(const std::vector<std::string>& noms)
{
    if (!fenetre_)
        return;
    // An empty name still holds its place: "a", "", "b" name curves 0 and 2.
    for (std::size_t c = 0; c < noms.size(); ++c)
        if (!noms[c].empty())
            fenetre_->nomme_courbe(static_cast<int>(c), noms[c]);
}

} // namespace tessara::noyau
