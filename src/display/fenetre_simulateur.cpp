// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/fenetre_simulateur.h"

#include <memory>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/game_board.h"
#include "display/genomes.h"
#include "display/lcd_range.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "run/pilote.h"
#include "run/simulation.h"

using namespace tessara::noyau;

// Forwards the simulator's display calls to the main window and opens that window on request.
// Opening checks for a display, creates the window, plugs in the step, end test and genome
// factory, then returns a link to it. Curve and period calls go to the GameBoard, picture calls to
// its genome window if there is one.
FenetreSimulateur::FenetreSimulateur(GameBoard& fenetre) : fenetre_(fenetre) {}

int FenetreSimulateur::periode() const { return fenetre_.periode; }

void FenetreSimulateur::fixe_periode(int p)
{
    // Must come before setValue, whose signal may overwrite it: 25 moves the slider to 13, which
    // announces 20. If the slider was already at 13 nothing is announced and 25 stays.
    fenetre_.periode = p;
    fenetre_.reglage->setValue(p);
}

int FenetreSimulateur::ajoute_point(int courbe, int x, int y) { return fenetre_.ajoute_point(courbe, x, y); }

void FenetreSimulateur::debut_photo(int largeur, int hauteur)
{
    if (auto* genomes = qobject_cast<Genomes*>(fenetre_.fenetre_genomes)) {
        genomes->nouvelle_image(largeur, hauteur, fenetre_.premiere_photo);
        // Cleared only once a genome window has taken a picture, so just the first one sizes it.
        fenetre_.premiere_photo = 0;
    }
}

void FenetreSimulateur::ligne_photo(const unsigned char* ligne, int n)
{
    if (auto* genomes = qobject_cast<Genomes*>(fenetre_.fenetre_genomes))
        genomes->ajoute_ligne(ligne, n);
}

void FenetreSimulateur::nomme_courbe(int courbe, const std::string& nom)
{
    fenetre_.panneau->nomme(courbe, QString::fromStdString(nom));
}

// The `::` picks the free function; without it the method would call itself.
int FenetreSimulateur::lance_boucle(int mode) { return ::lance_boucle(mode); }

namespace {

FenetreTrace* ouvre_fenetre_simulateur(const std::string& nom_base)
{
    // Checked before Qt is started: without a display Qt aborts the process.
    if (!affichage_disponible())
        erreur(MESSAGE_SANS_AFFICHAGE);
    // A local is enough, since cree_application copies the strings it keeps.
    std::string argument = nom_base;
    char* argv[] = {argument.data(), nullptr};
    creer_fenetre(1, argv);
    GameBoard* fenetre = fenetre_principale();
    fenetre->branche_etape(etape);
    // Looks the simulation up at each call; with none, the run does not count as ended.
    fenetre->branche_fin([] { return simulation_courante() && simulation_courante()->fin_atteinte(); });
    fenetre->branche_genomes(&Genomes::ouvre);
    // The link lives as long as the process; a new window (tests open
    // several) gets a new one.
    static std::unique_ptr<FenetreSimulateur> lien;
    // Destroys the previous link, so a pointer returned by an earlier opening is no longer valid.
    lien = std::make_unique<FenetreSimulateur>(*fenetre);
    return lien.get();
}

} // namespace

void installe_fenetre_simulateur() { enregistre_ouverture_fenetre(ouvre_fenetre_simulateur); }
