// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/pilote.h"

#ifdef TESSARA_AVEC_FENETRE
#include "display/fenetre_simulateur.h"
#endif

int main(int argc, char** argv)
{
    // Before anything is opened or made: a stop asked during start-up is
    // answered, never the default end that leaves files half made.
    tessara::noyau::installe_arret();
#ifdef TESSARA_AVEC_FENETRE
    installe_fenetre_simulateur();
#endif
    return tessara::noyau::tessara_main(argc, argv);
}
