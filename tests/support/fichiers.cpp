// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fichiers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

void ecrit_fichier(const std::string& chemin, const std::string& contenu)
{
    std::ofstream f(chemin, std::ios::binary);
    f << contenu;
}

std::string lit_fichier(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    // An unopened or empty file inserts no characters and only sets failbit on s, so the result is
    // an empty string.
    s << f.rdbuf();
    return s.str();
}

bool existe(const std::string& chemin) { return std::filesystem::exists(chemin); }

// A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b", and an empty text gives no line at all.
std::vector<std::string> lignes(const std::string& texte)
{
    std::vector<std::string> resultat;
    std::string::size_type debut = 0;
    while (debut < texte.size()) {
        auto fin = texte.find('\n', debut);
        if (fin == std::string::npos) {
            resultat.push_back(texte.substr(debut));
            break;
        }
        resultat.push_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return resultat;
}

// Unlike lignes, n separators always give n + 1 fields: "a\t" gives "a" and "", and an empty line
// gives one empty field.
std::vector<std::string> champs(const std::string& ligne, char separateur)
{
    std::vector<std::string> resultat;
    std::string::size_type debut = 0;
    while (true) {
        auto fin = ligne.find(separateur, debut);
        resultat.push_back(ligne.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos)
            break;
        debut = fin + 1;
    }
    return resultat;
}

std::string sans_heure(const std::string& journal)
{
    std::string resultat;
    for (const auto& l : lignes(journal)) {
        auto tab = l.find('\t');
        // The tab stays with the rest of the line; a line without one is masked whole.
        resultat += "<time>" + (tab == std::string::npos ? std::string() : l.substr(tab)) + "\n";
    }
    return resultat;
}

std::vector<std::string> sous_dossiers(const std::string& dossier)
{
    std::vector<std::string> noms;
    for (const auto& e : std::filesystem::directory_iterator(dossier))
        if (e.is_directory())
            noms.push_back(e.path().filename().string());
    // directory_iterator lists entries in an unspecified order.
    std::sort(noms.begin(), noms.end());
    return noms;
}
