#include "base/dossier.h"

namespace {
thread_local constinit const std::string* dossier_du_fil = nullptr;
}

std::string chemin_sortie(const std::string& nom)
{
    if (!dossier_du_fil || dossier_du_fil->empty())
        return nom;
    std::string chemin = *dossier_du_fil;
    if (chemin.back() != '/')
        chemin += '/';
    return chemin + nom;
}

void installe_dossier_sortie(const std::string* dossier) { dossier_du_fil = dossier; }

const std::string* dossier_sortie_installe() { return dossier_du_fil; }
