// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/dossier.h"

namespace tessara::noyau {

std::string chemin_dans(const std::string& dossier, const std::string& nom)
{
    // Tested first because `back()` on an empty string is undefined.
    if (dossier.empty())
        return nom;
    // Both "out" and "out/" give "out/tessara.err", without a doubled slash.
    return dossier.back() == '/' ? dossier + nom : dossier + "/" + nom;
}

} // namespace tessara::noyau
