// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/traceur.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <vector>

#include "display/cannon_field.h"
#include "display/fenetre.h"
#include "display/game_board.h"
#include "base/erreur.h"
#include "base/ligne_commande.h"
#include "viewer/aide_traceur.h"
#include "viewer/export.h"
#include "viewer/genomes_traceur.h"

using namespace tessara::noyau;

// Takes traceur from its command line to its exit status. The options are checked in full before
// any Qt object exists, so wrong usage, help and version end early. The export path then creates
// an application and leaves the work to exporte. The window path creates the main window, plugs in
// lit_ligne as its step function, opens the file and runs the loop, during which each step reads
// from the file that ouvre_fichier left open.
const char* const MESSAGE_TRACEUR_SANS_AFFICHAGE = "pas d'affichage disponible: traceur a besoin d'une fenetre";

std::string demande_fichier(QWidget* parent)
{
    QFileDialog dialogue(parent, "Fichier a tracer ?", ".", "Fichiers de coubes (*.tsd *.crb *.dat)");
    dialogue.setObjectName("open file dialog");
    dialogue.setAcceptMode(QFileDialog::AcceptOpen);
    dialogue.setFileMode(QFileDialog::ExistingFile);
    if (dialogue.exec() != QDialog::Accepted)
        return {};
    const QStringList choisis = dialogue.selectedFiles();
    // first() must not be called on an empty list.
    if (choisis.isEmpty())
        return {};
    // The name as the file system spells it, whatever its length.
    return QFile::encodeName(choisis.first()).toStdString();
}

namespace {

// Cuts the list at its commas and keeps empty pieces, since a name's position is its curve number:
// "A,,B" gives A, an empty name and B, so B still goes to curve 2. An empty list gives no names at
// all.
std::vector<std::string> noms_des_courbes(const std::string& liste)
{
    std::vector<std::string> noms;
    if (liste.empty())
        return noms;
    std::string::size_type debut = 0;
    for (;;) {
        const std::string::size_type virgule = liste.find(',', debut);
        noms.push_back(liste.substr(debut, virgule == std::string::npos ? std::string::npos : virgule - debut));
        if (virgule == std::string::npos)
            return noms;
        debut = virgule + 1;
    }
}

} // namespace

int traceur_main(int argc, char** argv)
{
    // Answered before anything is created.
    LigneCommande ligne = analyse_ligne(argc, argv, {{"--export"}, {"--size"}, {"--noms"}});
    const bool exporte_image = ligne.options.count("--export") != 0;
    int largeur = LARGEUR_EXPORT, hauteur = HAUTEUR_EXPORT;
    // Help and version need no file, so they are exempt. Each check runs only while erreur is
    // empty, so the first error found is the one reported.
    if (ligne.erreur.empty() && exporte_image && ligne.arguments.empty() && !ligne.aide && !ligne.version)
        ligne.erreur = "--export demande un fichier de courbes";
    if (ligne.erreur.empty() && ligne.options.count("--size")) {
        if (!exporte_image)
            ligne.erreur = "--size ne sert qu'avec --export";
        else if (!lit_taille(ligne.options["--size"], largeur, hauteur))
            ligne.erreur = "taille incorrecte (LxH, de 60x40 a 10000x10000): " + ligne.options["--size"];
    }
    // Tested before help and version: a wrong line is refused even when it also holds --help.
    if (!ligne.erreur.empty())
        return erreur_usage(stderr, "traceur", ligne.erreur, USAGE_TRACEUR);
    if (ligne.aide || ligne.version) {
        std::fputs(ligne.aide ? AIDE_TRACEUR : texte_version("traceur").c_str(), stdout);
        return SORTIE_SUCCES;
    }
    const std::vector<std::string> noms = noms_des_courbes(ligne.options["--noms"]);

    if (exporte_image) {
        // No screen needed: Qt draws offscreen.
        if (!QCoreApplication::instance())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt reads QT_QPA_PLATFORM while the application is being constructed, so the variable has
        // to be set before this call.
        cree_application(argc, argv);
        return exporte(ligne.arguments[0], ligne.options["--export"], largeur, hauteur, noms);
    }

    // Qt aborts the process when it finds no display: say so in the log first.
    if (!QCoreApplication::instance() && !affichage_disponible())
        erreur(MESSAGE_TRACEUR_SANS_AFFICHAGE);

    creer_fenetre(argc, argv);
    GameBoard* fenetre = fenetre_principale();
    fenetre->branche_etape(lit_ligne);
    fenetre->branche_genomes(&Genomes::ouvre);
    nomme_courbes(*fenetre, noms);

    // A cancelled dialog gives an empty name, which ouvre_fichier turns into its fatal error.
    const std::string nom = ligne.arguments.empty() ? demande_fichier(fenetre) : ligne.arguments[0];
    ouvre_fichier(nom.c_str());
    // The file has to be open by now: without one, lit_ligne returns -1 at its first step.
    lance_boucle(1);
    ferme_fichier();
    // The user ended the plot (Quit): a success.
    return SORTIE_SUCCES;
}
