// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/pilote.h"

#ifdef TESSARA_AVEC_FENETRE
#include "display/fenetre_simulateur.h"
#endif

int main(int argc, char** argv)
{
#ifdef TESSARA_AVEC_FENETRE
    installe_fenetre_simulateur();
#endif
    return tessara::noyau::tessara_main(argc, argv);
}
