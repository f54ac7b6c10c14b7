// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a run writes the files it names itself ("tessara.mem", pictures,
// the maze's walk...): its directory, "" for the current one. The curve file
// carries its own path.

#include <string>

namespace tessara::noyau {

// `nom` inside `dossier` ("" : the current directory).
std::string chemin_dans(const std::string& dossier, const std::string& nom);

} // namespace tessara::noyau
