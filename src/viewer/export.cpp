// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/export.h"

#include <QString>

#include <cstdio>

#include "display/cannon_field.h"
#include "display/enregistrement.h"
#include "display/fenetre.h"
#include "display/game_board.h"
#include "base/erreur.h"
#include "viewer/fichier_courbes.h"

using namespace tessara::noyau;

const char* const MESSAGE_EXPORT_EXTENSION = "Erreur export; extension inconnue (.png ou .svg)";
const char* const MESSAGE_EXPORT_ECRITURE = "Erreur export; ecriture impossible";

namespace {

// The export has no window on screen and no box: the error goes to the
// terminal too.
[[noreturn]] void echec(const char* message, const std::string& detail)
{
    std::fprintf(stderr, "traceur: %s: %s\n", message, detail.c_str());
    erreur(message, detail.c_str());
}

} // namespace

bool lit_taille(const std::string& texte, int& largeur, int& hauteur)
{
    int l = 0, h = 0, lus = 0;
    if (std::sscanf(texte.c_str(), "%5dx%5d%n", &l, &h, &lus) != 2 || lus != static_cast<int>(texte.size()))
        return false;
    // The panel is never smaller than 60 x 40.
    if (l < 60 || h < 40 || l > 10000 || h > 10000)
        return false;
    largeur = l;
    hauteur = h;
    return true;
}

int exporte(const std::string& courbes, const std::string& image, int largeur, int hauteur,
            const std::vector<std::string>& noms)
{
    const QString chemin = QString::fromLocal8Bit(image.c_str());
    if (format_image(chemin).isEmpty())
        echec(MESSAGE_EXPORT_EXTENSION, image);

    GameBoard fenetre;
    GameBoard* avant = fenetre_principale();
    installe_fenetre_principale(&fenetre);
    nomme_courbes(fenetre, noms);

    // Opened once and read to its end: a pipe fed by a one-shot writer
    // loses nothing.
    ouvre_fichier(courbes.c_str());
    while (lit_ligne(1) != -1) {
    }
    ferme_fichier();

    QString raison;
    if (!enregistre_courbes(*fenetre.panneau, QSize(largeur, hauteur), chemin, &raison))
        echec(MESSAGE_EXPORT_ECRITURE, image);
    installe_fenetre_principale(avant);
    return 0;
}
