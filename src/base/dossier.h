#pragma once
// Where the run computed on this thread writes the files it names itself
// ("tessara.mem", pictures, the maze's walk...). The curve file carries its
// own path. Without a run directory the names are used as they are, in the
// current directory.

#include <string>

// `nom` inside the run's directory.
std::string chemin_sortie(const std::string& nom);

// The directory of the run computed on this thread ("" or null: the current
// one). The string must outlive its installation.
void installe_dossier_sortie(const std::string* dossier);
const std::string* dossier_sortie_installe();
