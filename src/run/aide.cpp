// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/aide.h"

namespace tessara::noyau {

// Holds the program's command-line texts as two constant strings: a short usage reminder and the
// full help. There is no logic here, so options, file names and exit codes are restated by hand
// and must be kept in step with the code that implements them. The three usage forms appear in
// both strings, so a change to one has to be made in the other. Both are literals with static
// storage: the pointers stay valid for the whole run and are not to be freed. This one has no
// final newline, unlike the help, so whoever prints it has to end the line.
const char* const USAGE_TESSARA = "Usage: tessara [OPTION]... [FICHIER.tso]\n       tessara --resume BASE.chk [FICHIER.tso]\n       tessara --scenario-module MODULE.so [OPTION]... FICHIER.tso";

// A raw literal: line breaks and leading spaces are printed as typed, a backslash escapes nothing,
// and a closing parenthesis directly followed by a double quote would end the text early. The text
// starts right after the opening parenthesis to avoid a blank first line. By the base name rule it
// states, dir/run.v2.tso gives dir/run, so dir/run.v3.tso would name the same dir/run.tsd and
// dir/run.chk. By its exit code rule, SIGINT (2) gives 130 and SIGTERM (15) gives 143. The words
// carry no accents, which keeps the output plain ASCII in any terminal encoding.
const char* const AIDE_TESSARA = R"(Usage: tessara [OPTION]... [FICHIER.tso]
       tessara --resume BASE.chk [FICHIER.tso]
       tessara --scenario-module MODULE.so [OPTION]... FICHIER.tso

Lance la simulation decrite par le fichier de parametres FICHIER.tso. Le nom
de base BASE est le nom du fichier jusqu'a son premier '.', dossier garde;
sans argument il vaut "tessara" (parametres lus dans tessara.tso).

Options (avant l'argument):
  -h, --help     affiche cette aide et sort
  --version      affiche la version et le commit de construction et sort
  --colonnes     affiche les colonnes que l'execution enregistrerait dans
                 BASE.tsd (nom, ancien nom, sens; separes par des
                 tabulations) et sort, sans rien creer
  --cles         affiche la table des cles du fichier de parametres (cle,
                 sens, unite, defaut, min, max, defaut en code, usage) et sort
  --checkpoint-every N
                 ecrit le point de reprise BASE.chk toutes les N annees et a
                 la fin de l'execution
  --individus N  ecrit toutes les N annees une ligne par individu vivant dans
                 BASE.tsi (annee, groupe, rang dans le groupe, age, male,
                 vitalite, score, coalition, puis chaque gene declare;
                 separes par des tabulations, ligne d'en-tete)
  --resume BASE.chk
                 continue l'execution du point de reprise, fichiers compris,
                 comme si elle ne s'etait pas arretee; avec FICHIER.tso, ses
                 parametres (nb_periodes_de_vie et les cles qui ne changent ni
                 les genes ni les colonnes peuvent differer)
  --scenario-module MODULE.so
                 charge le module (bibliotheque partagee) qui enregistre des
                 scenarios d'utilisateur, numerotes a partir de 100, que la
                 cle scenario peut nommer; seule la ligne de commande charge
                 du code, jamais un fichier de parametres (docs/scenarios.md)

Avec niveau_affichage 4 ou moins l'execution est sans fenetre: la graine est
affichee, les annees sont calculees jusqu'a la fin, les fichiers ecrits.
Avec 5 ou plus la fenetre s'ouvre en pause. Touches de la fenetre:
  C continu           Espace  pas a pas       P photo des genomes
  G fenetre genomes   Ctrl+S  enregistre les courbes (PNG ou SVG)
  Q, Echap, Ctrl+Q    fin de l'execution (les fichiers sont completes)
Fenetre des genomes: + ou Z et - zoom, R redessine, Ctrl+S enregistre
l'image (PNG), Q, Echap ou Ctrl+Q la ferme.
Une photo (P, ou photo_periode) recense la population et trie le premier
groupe (dans le labyrinthe, refait le parcours du meilleur genome): avec la
meme graine, la suite de l'execution change (scenarios 3 a 7, labyrinthe).
Le niveau d'affichage ne change rien a l'execution.

Fichiers ecrits:
  BASE.tsd       courbes: une ligne par annee enregistree, separee par des
                 tabulations (a cote du fichier de parametres)
  tessara.mem    journal: une ligne par execution terminee
  tessara.sgn    noms des colonnes du journal
  tessara.err    erreurs fatales, ajoutees a la fin
  genome.bmp, genome_N.bmp, alliance.gaj, best.sol, bestsol.sol
                 images des genomes, alliances, solution du labyrinthe
Tous sauf BASE.tsd vont dans le dossier courant.

Une execution sans fenetre arretee par SIGINT, SIGTERM ou SIGUSR1 finit son
annee, ecrit son point de reprise BASE.chk et complete ses fichiers.

Codes de sortie: 0 succes (fin normale ou Quit), 1 erreur fatale (voir
tessara.err), 2 ligne de commande incorrecte, 128 + signal pour une execution
sans fenetre arretee par SIGINT, SIGTERM ou SIGUSR1 (fichiers completes).

Chaque cle du fichier de parametres (sens, unite, defaut, valeurs admises):
docs/parametres.md, installe sous share/doc/tessara/docs/ du prefixe
(/usr/share/doc/tessara/docs/parametres.md pour le paquet).
Courbes enregistrees: traceur BASE.tsd (ou traceur --help).
)";

} // namespace tessara::noyau
