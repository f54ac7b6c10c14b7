#include "genetics/optimisation.h"

#include "run/erreur.h"
#include "run/parametres.h"

namespace {
int passages[11][11];  // [x][y], cells 1..10
int ressources[256];
} // namespace

void remise_annuelle()
{
    const Parametres& p = parametres();
    if (p.simulation != 1)
        return;
    switch (p.evaluation) {
    case 0:
        for (auto& colonne : passages)
            for (int& n : colonne)
                n = 0;
        break;
    case 1:
        for (int& r : ressources)
            r = 5;
        break;
    case 2:
        break;
    default:
        erreur("497863");
    }
}
