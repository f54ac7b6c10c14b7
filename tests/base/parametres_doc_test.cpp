// SPDX-License-Identifier: GPL-3.0-or-later
// docs/parametres.md and the table the reader checks values against must
// say the same: every key the reader looks up, in reading order, with its
// default, accepted values and refusal message.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "base/cles_parametres.h"
#include "base/parametres.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"
#include "support/parametres_test.h"

using namespace tessara::noyau;

namespace {

// Ties the reader, its key table and the written reference together through cles_parametres(). One
// test compares that table with the keys a real read asked for. The other cuts the reference's
// Markdown rows into cells and compares them with text rebuilt from the same entries, so a changed
// range or message must be changed in the document too.
std::vector<std::string> cellules(const std::string& ligne)
{
    std::vector<std::string> c;
    std::size_t debut = 1;
    for (std::size_t fin; (fin = ligne.find(" | ", debut)) != std::string::npos; debut = fin + 3)
        c.push_back(ligne.substr(debut, fin - debut));
    // No " | " follows the last cell, so the closing " |" is cut off by length: a row must end
    // with exactly those two characters.
    c.push_back(ligne.substr(debut, ligne.size() - debut - 2));
    for (auto& x : c)
        x.erase(0, x.find_first_not_of(' '));
    return c;
}

std::string refus_attendu(const CleParametre& c)
{
    // A bound at the end of int can refuse nothing on its side, so only the other side's message
    // is documented.
    if (c.min == INT_MIN && c.max == INT_MAX)
        return "never";
    const std::string bas = "`" + (c.refus_bas.empty() ? "Erreur fich config : " + c.cle : c.refus_bas) + "`";
    const std::string haut = "`" + (c.refus_haut.empty() ? "Erreur fich config : " + c.cle : c.refus_haut) + "`";
    if (c.min == INT_MIN)
        return "above: " + haut;
    if (c.max == INT_MAX)
        return "below: " + bas;
    return bas == haut ? bas : "below: " + bas + "; above: " + haut;
}

using ReferenceParametres = TestDansDossier;

TEST_F(ReferenceParametres, TheTableHoldsEveryKeyTheReaderLooksUpInReadingOrder)
{
    // A social file with every locus given, so that the reader asks for all.
    ParametresDeTest p({{"simulation", 2}, {"scenario", 3}, {"locus1", 1}, {"locus2", 2}, {"locus3", 3}, {"locus4", 4}, {"locus5", 5}, {"locus6", 6}, {"locus7", 7}});
    std::vector<std::string> table;
    for (const auto& c : cles_parametres())
        table.push_back(c.cle);
    // Comparing vectors checks the order too: a new key must stand in the table where the reader
    // asks for it.
    EXPECT_EQ(p->cles_demandees(), table);
}

TEST_F(ReferenceParametres, TheReferenceListsEveryKeyWithTheValuesTheReaderAccepts)
{
    std::map<std::string, std::vector<std::string>> lignes_doc;
    std::vector<std::string> ordre;
    for (const auto& l : lignes(lit_fichier(std::string(TESSARA_DOCS) + "/parametres.md")))
        if (l.rfind("| `", 0) == 0) {
            auto c = cellules(l);
            // Drops the backquotes around the key.
            std::string cle = c[0].substr(1, c[0].size() - 2);
            lignes_doc[cle] = c;
            ordre.push_back(cle);
        }
    std::vector<std::string> attendu;
    for (const auto& c : cles_parametres()) {
        attendu.push_back(c.cle);
        auto it = lignes_doc.find(c.cle);
        ASSERT_NE(it, lignes_doc.end()) << c.cle << " is missing from docs/parametres.md";
        const auto& d = it->second;
        // Stops before the indexing below can run past a short row.
        ASSERT_EQ(d.size(), 8u) << c.cle;
        EXPECT_EQ(d[2], c.unite) << c.cle;
        EXPECT_EQ(d[3], c.defaut) << c.cle;
        const std::string plage = c.min == INT_MIN && c.max == INT_MAX ? "any" : texte_plage(c);
        EXPECT_EQ(d[4], c.condition.empty() ? plage : plage + "; " + c.condition) << c.cle;
        EXPECT_EQ(d[5], refus_attendu(c)) << c.cle;
        EXPECT_EQ(d[6], c.scenarios) << c.cle;
        // Every range narrower than the 32-bit integers says why.
        EXPECT_EQ(plage == "any" && c.condition.empty(), c.raison.empty()) << c.cle;
        EXPECT_EQ(d[7], c.raison.empty() ? "-" : c.raison) << c.cle;
    }
    // The map keeps one row per key, but ordre holds every row, so a key documented twice or
    // unknown to the table fails here.
    EXPECT_EQ(ordre, attendu);
}

} // namespace
