#include "base/dossier.h"

std::string chemin_dans(const std::string& dossier, const std::string& nom)
{
    if (dossier.empty())
        return nom;
    return dossier.back() == '/' ? dossier + nom : dossier + "/" + nom;
}
