// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a real program of this project in the current directory and collects
// its exit status, standard output and standard error.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct Resultat {
    int statut = -1;     // exit status; 128 + signal when killed
    std::string sortie;  // standard output
    std::string erreurs; // standard error
};

struct Environnement {
    std::map<std::string, std::string> fixe; // variables set
    std::vector<std::string> retire;         // variables removed
};

Resultat execute(const std::vector<std::string>& arguments, const Environnement& env = {}, int delai_secondes = 480);

// Copies an example parameter file into the current directory and returns its name.
std::string copie_exemple(const std::string& nom);
