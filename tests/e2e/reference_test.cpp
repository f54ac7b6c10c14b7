// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-seed reference runs: each folder of tests/reference holds a parameter
// file NAME.tso with its `graine` and every file the run wrote. The real
// `tessara` runs it again in a fresh directory and must write the same files,
// byte for byte. Only the run log's first field, the time the run ended, is
// masked. After a deliberate change of results, scripts/regenerate-references.sh
// rewrites the expected files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "processus.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;

namespace {

// Every file of a folder but the parameter file, by name.
std::set<std::string> fichiers_ecrits(const fs::path& dossier, const std::string& parametres)
{
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier))
        if (e.is_regular_file() && e.path().filename() != parametres)
            noms.insert(e.path().filename().string());
    return noms;
}

class Reference : public TestDansDossier, public ::testing::WithParamInterface<std::string> {};

} // namespace

// A wrong folder would otherwise pass with no case at all.
TEST(ReferenceCases, AtLeastOnePerExample)
{
    std::size_t exemples = 0;
    for (const auto& e : fs::directory_iterator(TESSARA_EXAMPLES))
        exemples += e.path().extension() == ".tso";
    EXPECT_GE(sous_dossiers(TESSARA_REFERENCES).size(), exemples);
}

TEST_P(Reference, SameFilesByteForByte)
{
    const std::string cas = GetParam();
    const fs::path attendu = fs::path(TESSARA_REFERENCES) / cas;
    const std::string parametres = cas + ".tso";
    fs::copy_file(attendu / parametres, parametres);
    ecrit_fichier("tessara.mem", "");

    Resultat r = execute({TESSARA_BIN, parametres});
    ASSERT_EQ(r.statut, 0) << r.sortie << lit_fichier("tessara.err");

    const auto attendus = fichiers_ecrits(attendu, parametres);
    ASSERT_FALSE(attendus.empty());
    EXPECT_EQ(fichiers_ecrits(".", parametres), attendus);
    for (const auto& nom : attendus) {
        SCOPED_TRACE(nom);
        std::string voulu = lit_fichier((attendu / nom).string());
        std::string obtenu = lit_fichier(nom);
        if (nom == "tessara.mem") {
            voulu = sans_heure(voulu);
            obtenu = sans_heure(obtenu);
        }
        // Compared as a flag first: a picture's bytes make an unreadable message.
        const bool egaux = voulu == obtenu;
        EXPECT_TRUE(egaux) << "differs from " << (attendu / nom).string();
        if (!egaux && nom.find(".bmp") == std::string::npos) {
            EXPECT_EQ(obtenu, voulu);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, Reference, ::testing::ValuesIn(sous_dossiers(TESSARA_REFERENCES)),
                         [](const auto& info) { return info.param; });
