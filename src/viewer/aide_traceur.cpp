// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/aide_traceur.h"

// Holds the two fixed French texts that traceur_main prints. The short one goes to erreur_usage
// with stderr when the command line is wrong; the long one goes to stdout for --help, before any
// window exists. Both spell out the same call forms by hand, so a new option has to be added in
// each.
const char* const USAGE_TRACEUR =
    "Usage: traceur [--noms A,B,...] [FICHIER.tsd]\n"
    "       traceur --export IMAGE.png|IMAGE.svg [--size LxH] [--noms A,B,...] FICHIER.tsd";

// fputs adds no line end, so the raw string supplies its own last one. The 800x600 in the text
// repeats LARGEUR_EXPORT and HAUTEUR_EXPORT and must follow them.
const char* const AIDE_TRACEUR = R"(Usage: traceur [--noms A,B,...] [FICHIER.tsd]
       traceur --export IMAGE.png|IMAGE.svg [--size LxH] [--noms A,B,...] FICHIER.tsd

Trace les courbes d'un fichier de courbes de tessara (BASE.tsd), une ligne
par tic: la premiere valeur d'une ligne est x, les suivantes les y des
courbes 0 a 6. Sans argument, une boite de dialogue demande le fichier.

Options (avant l'argument):
  --noms A,B,...   noms des courbes 0, 1, ... affiches a cote de leur
                   couleur (le fichier n'en porte pas)
  --export IMAGE   sans fenetre ni ecran: lit tout le fichier et ecrit le
                   trace tel que la fenetre le montre a la fin, en PNG ou
                   en SVG selon l'extension de IMAGE
  --size LxH       taille de l'image exportee en pixels (800x600 par defaut)
  -h, --help       affiche cette aide et sort
  --version        affiche la version et le commit de construction et sort

Touches de la fenetre: C continu, Espace pas a pas, Ctrl+S enregistre les
courbes (PNG ou SVG), Q, Echap ou Ctrl+Q quitte.

Codes de sortie: 0 succes (export ecrit, ou Quit), 1 erreur fatale (fichier
illisible, extension inconnue, ecriture impossible; voir tessara.err),
2 ligne de commande incorrecte.

Les colonnes d'un fichier de courbes et les parametres qui les choisissent:
docs/parametres.md (paquet: /usr/share/doc/tessara/docs/parametres.md).
)";
