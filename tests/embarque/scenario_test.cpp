// SPDX-License-Identifier: GPL-3.0-or-later
// A user's scenario given to runs of the embedding interface
// (tessara::ScenarioUtilisateur): scenario 6 written again against the
// public scenario interface gives the built-in run's curves, in runs on
// several threads at once; a hook that throws fails its run alone,
// whatever it throws; a view's fatal error is the run's own.

#include "tessara/scenario.h"
#include "tessara/tessara.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;
namespace ts = tessara::scenario;

namespace {

const fs::path references = TESSARA_REFERENCES;

class Favorable : public ts::Scenario {
public:
    explicit Favorable(int panne = -1) : panne_(panne) {}

    int bonus_individuel(const ts::Individu& i, ts::Run& r) override
    {
        if (r.annee() == panne_)
            throw std::runtime_error("panne a l'annee " + std::to_string(panne_));
        ++appels;
        // The gene table seen from the run: the locus of a name and back.
        if (r.nom_gene(r.locus("favorable")) != "favorable" || r.locus("absent") != 0 || r.morts() < 0)
            throw std::logic_error("the gene table seen from the run");
        return ts::regle_de_trois(r.libre(1), i.gene("favorable"), i.gene_max("favorable"));
    }

    int bonus_de_groupe(const ts::Groupe& g, ts::Run& r) override
    {
        if (g.taille() == 0)
            return 0;
        const int max = g.membre(0).gene_max("favorable");
        const double moyenne = g.somme_gene("favorable") / g.taille();
        return max != 0 ? static_cast<int>(r.libre(2) * (moyenne / max)) : 0;
    }

    std::atomic<long> appels{0};

private:
    int panne_;
};

tessara::Resume lance(const fs::path& dossier, std::optional<tessara::ScenarioUtilisateur> scenario)
{
    auto p = tessara::Parametres::depuis_fichier((references / "scenario6" / "scenario6.tso").string());
    if (scenario)
        p.fixe("scenario", 106);
    tessara::Simulation s(p, dossier.string(), std::nullopt, scenario);
    s.jusqua_la_fin();
    tessara::Resume r = s.resume();
    s.termine();
    return r;
}

using ScenarioEmbarque = TestDansDossier;

// At year 2 reads a gene no locus declares, as a binding's hook would: it
// catches what leaves the view, asks what it is, and lets it go on; or
// throws an int.
class VueEnPanne : public ts::Scenario {
public:
    explicit VueEnPanne(bool entier) : entier_(entier) {}

    int bonus_individuel(const ts::Individu& i, ts::Run& r) override
    {
        if (r.annee() != 2)
            return 0;
        if (entier_)
            throw 42;
        EXPECT_FALSE(tessara::erreur_du_run(std::make_exception_ptr(std::runtime_error("autre"))));
        try {
            return i.gene("absent");
        } catch (...) {
            vue = tessara::erreur_du_run(std::current_exception());
            throw;
        }
    }

    std::optional<tessara::Erreur> vue;

private:
    bool entier_;
};

} // namespace

TEST_F(ScenarioEmbarque, AUserScenarioGivesTheBuiltInRunsCurvesOnSeveralThreads)
{
    EXPECT_EQ(ts::crochets_de<Favorable>(), ts::BONUS_INDIVIDUEL | ts::BONUS_DE_GROUPE);
    const tessara::Resume attendu = lance("integre", std::nullopt);
    ASSERT_FALSE(attendu.lignes.empty());
    // One object serves three runs at once.
    auto objet = ts::fabrique<Favorable>();
    std::vector<tessara::Resume> obtenus(3);
    std::vector<std::thread> fils;
    for (std::size_t k = 0; k < obtenus.size(); ++k)
        fils.emplace_back([&, k] {
            obtenus[k] = lance("fil" + std::to_string(k), tessara::ScenarioUtilisateur{objet, "favorable", "essai", "1"});
        });
    for (auto& f : fils)
        f.join();
    for (const auto& r : obtenus)
        EXPECT_EQ(r.lignes, attendu.lignes);
    EXPECT_GT(objet->appels.load(), 0);
    EXPECT_TRUE(lit_fichier("fil0/scenario6.tsd") == lit_fichier((references / "scenario6" / "scenario6.tsd").string()));
}

TEST_F(ScenarioEmbarque, AHookThatThrowsFailsItsRunAloneAndTheNumberMustBeAUsers)
{
    auto p = tessara::Parametres::depuis_fichier((references / "scenario6" / "scenario6.tso").string());
    p.fixe("scenario", 106);
    tessara::Simulation s(p, "panne", std::nullopt,
                          tessara::ScenarioUtilisateur{ts::fabrique<Favorable>(3), "favorable", "essai", "1"});
    try {
        s.jusqua_la_fin();
        FAIL() << "no error";
    } catch (const tessara::Erreur& e) {
        EXPECT_EQ(e.message(), "scenario 106 (essai) : bonus_individuel : panne a l'annee 3");
    }
    EXPECT_EQ(s.etat(), tessara::Etat::erreur);
    // Another run of the process goes on.
    EXPECT_FALSE(lance("apres", tessara::ScenarioUtilisateur{ts::fabrique<Favorable>(), "favorable", "essai", "1"})
                     .lignes.empty());
    // A user's object for a built-in scenario's number is refused.
    auto q = tessara::Parametres::depuis_fichier((references / "scenario6" / "scenario6.tso").string());
    EXPECT_THROW(tessara::Simulation(q, "refus", std::nullopt,
                                     tessara::ScenarioUtilisateur{ts::fabrique<Favorable>(), "favorable", "essai", "1"}),
                 tessara::Erreur);
}

TEST_F(ScenarioEmbarque, AViewsFatalErrorAndAHookThrowingAnIntFailTheRunWithTheirOwnMessage)
{
    auto p = tessara::Parametres::depuis_fichier((references / "scenario6" / "scenario6.tso").string());
    p.fixe("scenario", 106);
    for (bool entier : {false, true}) {
        SCOPED_TRACE(entier);
        const std::string dossier = entier ? "entier" : "vue";
        auto objet = ts::fabrique<VueEnPanne>(entier);
        tessara::Simulation s(p, dossier, std::nullopt, tessara::ScenarioUtilisateur{objet, "vue", "essai", "1"});
        const std::string message = entier ? "scenario 106 (essai) : bonus_individuel : exception de type int"
                                           : "scenario utilisateur : gene absent : absent";
        try {
            s.jusqua_la_fin();
            ADD_FAILURE() << "no error";
        } catch (const tessara::Erreur& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(s.etat(), tessara::Etat::erreur);
        EXPECT_EQ(objet->vue.has_value(), !entier);
        if (objet->vue) {
            EXPECT_EQ(objet->vue->message(), message);
        }
        EXPECT_EQ(lit_fichier(dossier + "/tessara.err").rfind(message, 0), 0u);
        EXPECT_EQ(lignes(lit_fichier(dossier + "/scenario6.tsd")).size(), 2u);
    }
}
