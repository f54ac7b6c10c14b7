// SPDX-License-Identifier: GPL-3.0-or-later
// One checkpoint continued several ways: each branch writes in its own
// directory, starting from the history the checkpoint's curve file held,
// and the files beside the checkpoint stay as they were.

#include "run/reprise.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/parametres.h"
#include "model/population.h"
#include "run/simulation.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"
#include "support/modele_test.h"
#include "support/parametres_test.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

using Branches = TestDansDossier;

// The bit-count optimiser over `annees` years, seeded, recording every year;
// the cap strikes with deadly accidents.
std::unique_ptr<Parametres> parametres(int annees, int mutation = 5)
{
    return Parametres::depuis_texte(
        texte_parametres({{"nb_periodes_de_vie", annees}, {"taux_mutation", mutation}, {"graine", 9}, {"accident", -1000}}));
}

void jusqua_la_fin(Simulation& s)
{
    while (s.etape(1) == 1) {
    }
    s.termine();
}

} // namespace

TEST_F(Branches, EachBranchGoesOnInItsOwnDirectoryFromTheSharedHistory)
{
    fs::create_directory("entier");
    {
        Simulation entier(parametres(300), "entier/run", "entier", {}, false);
        jusqua_la_fin(entier);
    }
    {
        Simulation debut(parametres(300), "run", "", {}, false);
        for (int k = 0; k < 280; ++k)
            debut.etape(1);
        debut.ecrit_reprise("run.chk");
    }
    const std::string courbes = lit_fichier("run.tsd");
    const std::string reprise = lit_fichier("run.chk");
    ASSERT_FALSE(courbes.empty()); // past 256 years: lines were written

    fs::create_directory("meme");
    fs::create_directory("autre");
    auto meme = Simulation::reprend("run.chk", {}, "meme");
    auto autre = Simulation::reprend("run.chk", parametres(300, 60), "autre");
    jusqua_la_fin(*meme);
    jusqua_la_fin(*autre);

    EXPECT_EQ(lit_fichier("meme/run.tsd"), lit_fichier("entier/run.tsd"));
    const std::string branche = lit_fichier("autre/run.tsd");
    EXPECT_EQ(branche.compare(0, courbes.size(), courbes), 0);
    EXPECT_NE(branche, lit_fichier("entier/run.tsd"));
    EXPECT_EQ(lignes(branche).size(), lignes(lit_fichier("entier/run.tsd")).size());
    // The checkpoint and its curve file are as they were.
    EXPECT_EQ(lit_fichier("run.tsd"), courbes);
    EXPECT_EQ(lit_fichier("run.chk"), reprise);
}

TEST_F(Branches, AChangeOfGenesOrColumnsIsRefusedAndTheYearLimitMayGrow)
{
    const auto avant = parametres(10);
    struct Cas {
        const char* cle;
        int valeur;
        std::string refusee;
    };
    for (const Cas& c : {Cas{"nb_periodes_de_vie", 500, ""}, Cas{"taux_mutation", 80, ""}, Cas{"parametre3", 7, ""},
                         Cas{"surface_gene", 4, "surface_gene"}, Cas{"evaluation", 1, "evaluation"},
                         Cas{"aff_score_max", 1, "aff_score_max"}, Cas{"graine", 4, "graine"}}) {
        SCOPED_TRACE(c.cle);
        auto apres = Parametres::depuis_texte(
            texte_parametres({{"nb_periodes_de_vie", 10}, {"taux_mutation", 5}, {"graine", 9}, {c.cle, c.valeur}}));
        EXPECT_EQ(Reprise::cle_refusee(*avant, *apres), c.refusee);
    }
}

TEST_F(Branches, ARunWhoseEndWasRecordedGoesOnToALaterLimitAsIfItHadNotStopped)
{
    fs::create_directory("entier");
    {
        Simulation entier(parametres(300), "entier/run", "entier", {}, false);
        jusqua_la_fin(entier);
    }
    {
        // As a reader embedding the run sees it: its end recorded at its
        // limit, then its checkpoint.
        Simulation court(parametres(200), "run", "", {}, false);
        while (court.etape(1) == 1) {
        }
        court.enregistre_la_fin();
        court.ecrit_reprise("run.chk");
        court.termine();
    }
    auto suite = Simulation::reprend("run.chk", parametres(300));
    jusqua_la_fin(*suite);
    EXPECT_EQ(lit_fichier("run.tsd"), lit_fichier("entier/run.tsd"));
}

TEST_F(Branches, AChangedRecordingPeriodTakesEffectFromTheCheckpoint)
{
    {
        Simulation debut(parametres(40), "run", "", {}, false);
        for (int k = 0; k < 20; ++k)
            debut.etape(1);
        debut.ecrit_reprise("run.chk");
    }
    auto p = Parametres::depuis_texte(texte_parametres(
        {{"nb_periodes_de_vie", 40}, {"taux_mutation", 5}, {"graine", 9}, {"accident", -1000}, {"sauve_periode", 10}}));
    auto suite = Simulation::reprend("run.chk", std::move(p));
    jusqua_la_fin(*suite);
    // Twenty yearly lines, then one line every ten years.
    const auto l = lignes(lit_fichier("run.tsd"));
    ASSERT_GT(l.size(), 20u);
    EXPECT_EQ(champs(l[19])[0], "19");
    for (std::size_t k = 20; k < l.size(); ++k)
        EXPECT_EQ(std::stoi(champs(l[k])[0]) % 10, 0) << l[k];
    EXPECT_LT(l.size(), 25u);
}

// The gene record each group keeps in step with its members is not read
// from the checkpoint but recounted: it must be the record the saved run
// had, and stay so as both go on.
TEST_F(Branches, ARestoredRunHasTheGeneRecordsOfTheRunItContinues)
{
    // Group sums read by the rules (scenario 6), exchanges with distances,
    // and the optimiser, whose 100-bit locus sums are recounted.
    for (const char* exemple : {"scenario6_favorable", "scenario3_echange", "optimiseur_bits"}) {
        SCOPED_TRACE(exemple);
        auto p = Parametres::depuis_texte(lit_fichier(std::string(TESSARA_EXAMPLES) + "/" + exemple + ".tso"));
        Simulation s(std::move(p), exemple, "", {}, false);
        for (int k = 0; k < 25; ++k)
            s.etape(1);
        s.ecrit_reprise(std::string(exemple) + ".chk");
        fs::create_directory(std::string("suite_") + exemple);
        auto r = Simulation::reprend(std::string(exemple) + ".chk", {}, std::string("suite_") + exemple);
        for (int annee = 0; annee < 3; ++annee) {
            const std::vector<Groupe*> a = groupes(*s.population());
            const std::vector<Groupe*> b = groupes(*r->population());
            ASSERT_EQ(a.size(), b.size());
            ASSERT_FALSE(a.empty());
            for (std::size_t k = 0; k < a.size(); ++k) {
                EXPECT_EQ(a[k]->nombre, b[k]->nombre);
                EXPECT_TRUE(b[k]->stat_genes == a[k]->stat_genes) << "group " << k << ", year " << annee;
                EXPECT_TRUE(b[k]->stat_genes == genes_recomptes(*b[k])) << "group " << k << ", year " << annee;
            }
            s.etape(1);
            r->etape(1);
        }
    }
}

namespace {

using FichiersDeReprise = TestDansDossier;

// Whether anything, a link included, is at `chemin`.
bool present(const std::string& chemin) { return fs::symlink_status(chemin).type() != fs::file_type::not_found; }

} // namespace

TEST_F(FichiersDeReprise, WhatIsLeftAtThePartOrPreviousNameIsReplacedNeverWrittenThrough)
{
    fs::create_directory("ailleurs");
    const struct {
        const char* nom;
        const char* place; // beside r.chk
        std::function<void(const std::string&)> plante;
    } cas[] = {
        {"a link to a file elsewhere", ".part", [](const std::string& c) { fs::create_symlink("../ailleurs/victime", c); }},
        {"a link to a file elsewhere", ".prev", [](const std::string& c) { fs::create_symlink("../ailleurs/victime", c); }},
        {"a link to nothing", ".part", [](const std::string& c) { fs::create_symlink("../ailleurs/absent", c); }},
        {"a part a killed run left", ".part", [](const std::string& c) { ecrit_fichier(c, "debut d'un point de"); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.nom) + " at " + c.place);
        fs::create_directory("d");
        ecrit_fichier("ailleurs/victime", "a garder\n");
        Reprise::ecrit_octets("premier", "d/r.chk");
        c.plante(std::string("d/r.chk") + c.place);
        Reprise::ecrit_octets("second", "d/r.chk");
        EXPECT_EQ(lit_fichier("ailleurs/victime"), "a garder\n");
        EXPECT_FALSE(present("ailleurs/absent"));
        EXPECT_EQ(lit_fichier("d/r.chk"), "second");
        EXPECT_FALSE(present("d/r.chk.part"));
        EXPECT_FALSE(present("d/r.chk.prev"));
        fs::remove_all("d");
    }
    // What cannot be removed there stops the write, naming it.
    fs::create_directories("r.chk.part/plein");
    EXPECT_FATAL_DETAIL(Reprise::ecrit_octets("x", "r.chk"), MESSAGE_REPRISE_ECRITURE,
                        "'r.chk.part': Is a directory");
    EXPECT_FALSE(present("r.chk"));
}

TEST_F(FichiersDeReprise, APartLeftBesideTheCheckpointGoesWhenTheRunGoesOnFromIt)
{
    {
        Simulation debut(parametres(20), "run", "", {}, false);
        for (int k = 0; k < 5; ++k)
            debut.etape(1);
        debut.ecrit_reprise("run.chk");
    }
    fs::create_directory("branche");
    const struct {
        const char* dossier;
        bool reste;
    } cas[] = {{"", false}, {"branche", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.dossier);
        ecrit_fichier("run.chk.part", "debut d'un point de");
        auto suite = Simulation::reprend("run.chk", {}, c.dossier);
        EXPECT_EQ(present("run.chk.part"), c.reste);
        jusqua_la_fin(*suite);
    }
}

namespace {

class ReecritureDeReference : public TestDansDossier, public ::testing::WithParamInterface<std::string> {};

} // namespace

// A checkpoint read back and written again gives the same bytes, at several
// years of every reference case: a value the checkpoint forgets (or reads
// into the wrong field) changes the second write.
TEST_P(ReecritureDeReference, ACheckpointReadAndWrittenAgainIsTheSameBytes)
{
    const std::string cas = GetParam();
    const std::string tso = std::string(TESSARA_REFERENCES) + "/" + cas + "/" + cas + ".tso";
    Simulation s(Parametres::depuis_texte(lit_fichier(tso)), cas, "", {}, false);
    for (int annee = 1; annee <= 12; ++annee) {
        if (s.etape(1) != 1)
            break;
        if (annee % 4 != 1)
            continue;
        SCOPED_TRACE("year " + std::to_string(annee));
        const std::string premier = cas + ".chk";
        s.ecrit_reprise(premier);
        // Read back in place (the same base name), written again elsewhere,
        // and dropped without writing anything more.
        auto relu = Simulation::reprend(premier);
        const std::string second = "relu.chk";
        relu->ecrit_reprise(second);
        relu->abandonne();
        relu.reset();
        const std::string a = lit_fichier(premier);
        const std::string b = lit_fichier(second);
        std::size_t k = 0;
        while (k < a.size() && k < b.size() && a[k] == b[k])
            ++k;
        EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size() << ", first difference at byte " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cas, ReecritureDeReference, ::testing::ValuesIn(sous_dossiers(TESSARA_REFERENCES)),
                         [](const auto& info) { return info.param; });
