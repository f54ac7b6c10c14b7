// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/lecteur_lignes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Lignes = std::vector<std::vector<int>>;

// Every line of `texte`, read with `budget` characters per call; whether the
// reading stopped at a token that is not a number.
std::pair<Lignes, bool> lit_tout(const std::string& texte, std::size_t budget, int* appels = nullptr)
{
    std::FILE* f = fmemopen(const_cast<char*>(texte.data()), texte.size(), "r");
    if (texte.empty())
        f = std::tmpfile();
    LecteurLignes l;
    l.commence(f);
    Lignes lignes;
    int n = 0;
    for (LecteurLignes::Etat e; (e = l.avance(budget)) != LecteurLignes::Etat::fin; ++n)
        if (e == LecteurLignes::Etat::ligne)
            lignes.emplace_back(l.valeurs().begin(), l.valeurs().begin() + l.nombre());
    if (appels)
        *appels = n;
    std::fclose(f);
    return {lignes, l.arrete()};
}

TEST(LecteurLignes, ReadsTheSameLinesWhateverTheBudget)
{
    struct Cas {
        std::string texte;
        Lignes lignes;
        bool arrete;
    } cas[] = {
        {"0\t5\t7\n1\t6\t8\n", {{0, 5, 7}, {1, 6, 8}, {}}, false},
        {"0\t5\r\n1\t6", {{0, 5}, {1, 6}}, false}, // CR LF; last line without end
        {"\n\n  3 4\n", {{3, 4}, {}}, false},      // blank lines before a line are skipped
        {"1\t\n2\n", {{1, 2}, {}}, false},         // a separator then a line end: same line
        {"1 2 3 4 5 6 7 8 9 10\n", {{1, 2, 3, 4, 5, 6, 7, 8}, {}}, false},
        {"-5 +6 99999999999 -99999999999\n", {{-5, 6, 2147483647, -2147483647 - 1}, {}}, false},
        {"1 2\n3 x 4\n5\n", {{1, 2}, {3}}, true}, // stops at x
        {"1 -\n2\n", {{1}}, true},                // a sign alone
        {"12abc\n", {{12}}, true},
        {"", {{}}, false},
    };
    for (const Cas& c : cas)
        for (std::size_t budget : {1u, 2u, 3u, 7u, 65536u}) {
            auto [lignes, arrete] = lit_tout(c.texte, budget);
            EXPECT_EQ(lignes, c.lignes) << c.texte << " budget " << budget;
            EXPECT_EQ(arrete, c.arrete) << c.texte;
        }
}

TEST(LecteurLignes, AHugeLineIsReadInBoundedSlices)
{
    std::string ligne = "1";
    for (int i = 0; i < 200000; ++i)
        ligne += "\t7";
    int appels = 0;
    auto [lignes, arrete] = lit_tout(ligne + "\n2\t3\n", 4096, &appels);
    ASSERT_EQ(lignes.size(), 3u);
    EXPECT_EQ(lignes[0], (std::vector<int>{1, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(lignes[1], (std::vector<int>{2, 3}));
    // 400 001 characters in slices of 4096: about a hundred calls.
    EXPECT_GE(appels, 98);
    EXPECT_FALSE(arrete);
}

TEST(LecteurLignes, NamesTheLineOfTheTokenThatStoppedIt)
{
    std::string texte = "1 2\n\n3 4\n5 ?\n";
    std::FILE* f = fmemopen(texte.data(), texte.size(), "r");
    LecteurLignes l;
    l.commence(f);
    while (l.avance(100) != LecteurLignes::Etat::fin)
        ;
    EXPECT_TRUE(l.arrete());
    EXPECT_EQ(l.ligne_courante(), 4);
    std::fclose(f);
}

} // namespace

#include <filesystem>

#include "support/dossier_temporaire.h"
#include "viewer/traceur.h"

using OuvertureTraceur = TestDansDossier;

TEST_F(OuvertureTraceur, ADirectoryIsSaidNotToBeARegularFile)
{
    std::filesystem::create_directory("dossier.tsd");
    // After a window test Qt's threads run: a copy of the program started
    // afresh (only stderr is checked) keeps the child clear of their locks,
    // so the test passes in any order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // "tessara.err" keeps its bytes; stderr says what the argument is.
    EXPECT_EXIT(ouvre_fichier("dossier.tsd"), ::testing::ExitedWithCode(1),
                "Fichier introuvable \\(dossier.tsd\\)\n.*'dossier.tsd' n'est pas un fichier ordinaire \\(c'est un "
                "dossier\\)");
}
