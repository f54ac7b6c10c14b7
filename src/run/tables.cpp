// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/tables.h"

#include "base/cles_parametres.h"

namespace tessara::noyau {

namespace {

// A field never holds a tab or a line end: the table stays one row a line.
std::string champ(std::string texte)
{
    // One space per character, so "\r\n" becomes two spaces.
    for (char& c : texte)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return texte;
}

// Fields are cleaned before their separator is added, so the only tabs and line ends are those put
// here: {"a\tb", "c"} gives "a b", a tab, "c", a line end. An empty list gives "".
std::string ligne(const std::vector<std::string>& champs)
{
    std::string texte;
    for (std::size_t i = 0; i < champs.size(); ++i)
        texte += champ(champs[i]) + (i + 1 < champs.size() ? "\t" : "\n");
    return texte;
}

} // namespace

std::string texte_colonnes(const std::vector<DescriptionColonne>& colonnes)
{
    std::string texte = ligne({"name", "former", "meaning"});
    // Same field order as the header, which stands alone when `colonnes` is empty.
    for (const auto& c : colonnes)
        texte += ligne({c.nom, c.ancien, c.sens});
    return texte;
}

std::string texte_cles()
{
    std::string texte = ligne({"key", "meaning", "unit", "default", "min", "max", "in_code", "used_by"});
    // A key without `defaut_en_code` still gets an empty field, which keeps `used_by` eighth.
    for (const auto& c : cles_parametres())
        texte += ligne({c.cle, c.sens, c.unite, c.defaut, std::to_string(c.min), std::to_string(c.max),
                        c.defaut_en_code ? std::to_string(*c.defaut_en_code) : "", c.scenarios});
    return texte;
}

} // namespace tessara::noyau
