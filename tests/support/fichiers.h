// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

void ecrit_fichier(const std::string& chemin, const std::string& contenu);
// The whole file as bytes; empty when it does not exist.
std::string lit_fichier(const std::string& chemin);
bool existe(const std::string& chemin);
// The names of the folders in `dossier`, sorted.
std::vector<std::string> sous_dossiers(const std::string& dossier);
std::vector<std::string> lignes(const std::string& texte);
std::vector<std::string> champs(const std::string& ligne, char separateur = '\t');
// A run log with the end time (the first field of each line) masked, so that
// two runs' logs compare.
std::string sans_heure(const std::string& journal);
