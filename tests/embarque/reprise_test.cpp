// SPDX-License-Identifier: GPL-3.0-or-later
// Checkpoints through the embedding interface: a reference case saved on its
// way (or at its end) and continued writes its reference files; one
// checkpoint continued in several directories gives branches that share its
// history; a checkpoint that cannot be used, a refused change or a run that
// cannot be saved throws Erreur and leaves every file as it was.

#include "tessara/tessara.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/flux_binaire.h"
#include "output/fichier_courbes.h"
#include "run/reprise.h"
#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;

namespace {

const fs::path references = TESSARA_REFERENCES;

tessara::Parametres de_reference(const std::string& cas)
{
    return tessara::Parametres::depuis_fichier((references / cas / (cas + ".tso")).string());
}

// The summary as the curve file writes it.
std::string texte_du_resume(const tessara::Resume& r)
{
    std::string texte;
    for (const auto& ligne : r.lignes)
        for (std::size_t c = 0; c < ligne.size(); ++c)
            texte += std::to_string(ligne[c]) + (c + 1 < ligne.size() ? "\t" : "\n");
    return texte;
}

// The files the reference run wrote, but its parameter file.
std::set<std::string> fichiers_de_reference(const std::string& cas)
{
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(references / cas))
        if (e.path().extension() != ".tso")
            noms.insert(e.path().filename().string());
    return noms;
}

// The files of `dossier` against the reference's: the same names (but the
// checkpoint) and bytes, the run log's last line the reference's line after
// `lignes_avant` lines of runs stopped on the way.
void comme_la_reference(const std::string& cas, const fs::path& dossier, std::size_t lignes_avant)
{
    const auto noms = fichiers_de_reference(cas);
    std::set<std::string> ecrits;
    for (const auto& e : fs::directory_iterator(dossier))
        if (e.path().extension() != ".chk")
            ecrits.insert(e.path().filename().string());
    EXPECT_EQ(ecrits, noms);
    for (const auto& nom : noms) {
        SCOPED_TRACE(nom);
        std::string attendu = lit_fichier((references / cas / nom).string());
        std::string ecrit = lit_fichier((dossier / nom).string());
        if (nom == "tessara.mem") {
            const auto l = lignes(ecrit);
            ASSERT_EQ(l.size(), lignes_avant + 1);
            attendu = sans_heure(attendu);
            ecrit = sans_heure(l.back() + "\n");
        }
        EXPECT_TRUE(ecrit == attendu) << (dossier / nom).string() << " differs from the reference";
    }
}

// The message (and detail) of the Erreur that `f` throws.
template <class F>
std::pair<std::string, std::string> erreur_de(F&& f)
{
    try {
        f();
    } catch (const tessara::Erreur& e) {
        return {e.message(), e.detail()};
    }
    ADD_FAILURE() << "no Erreur thrown";
    return {};
}

using RepriseEmbarquee = TestDansDossier;

} // namespace

TEST_F(RepriseEmbarquee, SavedOnItsWayOrAtItsEndAndContinuedTheRunWritesItsReferenceFiles)
{
    // Exchanges with alliances, pictures, the maze optimiser's yearly state.
    for (const std::string cas : {"scenario3", "scenario7_photos", "labyrinthe"}) {
        const int limite = *de_reference(cas).valeur("nb_periodes_de_vie");
        struct Arret {
            int annees;
            bool a_la_fin; // the first part's own year limit, reached
        };
        for (const Arret arret : {Arret{1, false}, Arret{limite / 2, false}, Arret{limite / 3, true}}) {
            SCOPED_TRACE(cas + " saved after " + std::to_string(arret.annees) + (arret.a_la_fin ? " at its end" : ""));
            const fs::path dossier = cas + "_" + std::to_string(arret.annees);
            const std::string chk = (dossier / (cas + ".chk")).string();
            fs::create_directories(dossier);
            ecrit_fichier((dossier / "tessara.mem").string(), "");
            {
                tessara::Parametres p = de_reference(cas);
                if (arret.a_la_fin)
                    p.fixe("nb_periodes_de_vie", arret.annees);
                tessara::Simulation premier(p, dossier.string());
                const tessara::Etat e = arret.a_la_fin ? premier.jusqua_la_fin() : premier.avance(arret.annees);
                EXPECT_EQ(e, arret.a_la_fin ? tessara::Etat::limite_annees : tessara::Etat::en_cours);
                // Read at its end, the run has made its last record: the
                // checkpoint is still the one before it.
                EXPECT_FALSE(premier.resume().lignes.empty());
                premier.sauve(chk);
                // Ended here: its curve file and run log line completed.
            }
            ASSERT_TRUE(existe(chk));
            // The year limit changed, or the checkpoint's parameters as they are.
            tessara::Parametres q = tessara::Parametres::depuis_reprise(chk);
            EXPECT_EQ(q.nom(), cas);
            EXPECT_EQ(q.valeur("nb_periodes_de_vie"), arret.a_la_fin ? arret.annees : limite);
            q.fixe("nb_periodes_de_vie", limite);
            tessara::Simulation suite =
                arret.a_la_fin ? tessara::Simulation::reprend(chk, "", &q) : tessara::Simulation::reprend(chk);
            EXPECT_EQ(suite.annee(), arret.annees);
            EXPECT_EQ(suite.etat(), tessara::Etat::en_cours);
            EXPECT_NE(suite.jusqua_la_fin(), tessara::Etat::en_cours);
            const std::string resume = texte_du_resume(suite.resume());
            suite.termine();
            // The summary holds every year from the first, as the file.
            EXPECT_EQ(resume, lit_fichier((references / cas / (cas + ".tsd")).string()));
            comme_la_reference(cas, dossier, 1);
        }
    }
}

TEST_F(RepriseEmbarquee, OneCheckpointGoesOnInSeveralDirectoriesFromTheSharedHistory)
{
    // Past 256 years the curve file holds lines: the history beside the
    // checkpoint is a copy of them.
    tessara::Parametres p = de_reference("scenario3");
    p.fixe("nb_periodes_de_vie", 300);
    const int k = 280;
    const std::string entier = [&] {
        tessara::Simulation s(p, "entier");
        s.jusqua_la_fin();
        s.termine();
        return lit_fichier("entier/scenario3.tsd");
    }();
    // Saved elsewhere than the run's files: its curves so far go beside the
    // checkpoint, and saving changes nothing in the run, which goes on.
    fs::create_directories("sauve");
    tessara::Simulation run(p, "run");
    run.avance(k);
    const std::string histoire_lue = texte_du_resume(run.resume());
    run.sauve("sauve/histoire.chk");
    const std::string chk = lit_fichier("sauve/histoire.chk");
    const std::string histoire = lit_fichier("sauve/histoire.tsd");
    EXPECT_EQ(lignes(histoire).size(), 256u);
    EXPECT_EQ(histoire, lit_fichier("run/scenario3.tsd"));
    EXPECT_EQ(run.etat(), tessara::Etat::en_cours);
    run.jusqua_la_fin();
    run.termine();
    EXPECT_EQ(lit_fichier("run/scenario3.tsd"), entier);

    // A branch left as it was, and branches with another free parameter or
    // another mutation rate.
    struct Branche {
        std::string dossier;
        const char* cle; // nullptr: the checkpoint's parameters
        int valeur;
    };
    const std::vector<Branche> branches = {
        {"meme", nullptr, 0}, {"rendu", "parametre3", 50}, {"mutation", "taux_mutation", 60}};
    for (const Branche& b : branches) {
        SCOPED_TRACE(b.dossier);
        tessara::Parametres q = tessara::Parametres::depuis_reprise("sauve/histoire.chk");
        if (b.cle) {
            ASSERT_NE(q.valeur(b.cle), b.valeur);
            q.fixe(b.cle, b.valeur);
        }
        tessara::Simulation s = tessara::Simulation::reprend("sauve/histoire.chk", b.dossier, b.cle ? &q : nullptr);
        EXPECT_EQ(s.annee(), k);
        // The history is there from the start: the summary and the file.
        EXPECT_EQ(texte_du_resume(s.resume()), histoire_lue);
        EXPECT_EQ(s.jusqua_la_fin(), tessara::Etat::limite_annees);
        const tessara::Resume r = s.resume();
        s.termine();
        const std::string courbes = lit_fichier(b.dossier + "/histoire.tsd");
        EXPECT_EQ(texte_du_resume(r), courbes);
        EXPECT_EQ(courbes.compare(0, histoire_lue.size(), histoire_lue), 0);
        EXPECT_EQ(lignes(courbes).size(), lignes(entier).size());
        if (b.cle)
            EXPECT_NE(courbes, entier);
        else
            EXPECT_EQ(courbes, entier);
    }
    // The checkpoint and the history beside it are as they were.
    EXPECT_EQ(lit_fichier("sauve/histoire.chk"), chk);
    EXPECT_EQ(lit_fichier("sauve/histoire.tsd"), histoire);
}

TEST_F(RepriseEmbarquee, ACheckpointThatCannotBeUsedOrARefusedChangeThrowsBeforeAnyFileIsTouched)
{
    const std::string cas = "scenario3";
    {
        tessara::Simulation s(de_reference(cas), "run");
        s.avance(10);
        s.sauve("bon.chk");
    }
    const std::string bon = lit_fichier("bon.chk");
    const std::string histoire = lit_fichier("bon.tsd");
    ASSERT_GT(bon.size(), 1000u);
    std::string retourne = bon;
    retourne[bon.size() / 2] = static_cast<char>(retourne[bon.size() / 2] ^ 0x04);

    struct Cas {
        std::string nom;
        std::string octets; // the checkpoint, written as casse.chk beside a copy of the history
        std::string message;
    };
    const std::vector<Cas> illisibles = {
        {"empty", "", tessara::noyau::MESSAGE_REPRISE_ILLISIBLE},
        {"a parameter file", "graine 5\n", tessara::noyau::MESSAGE_REPRISE_ILLISIBLE},
        {"cut short", bon.substr(0, bon.size() - 9), tessara::noyau::MESSAGE_REPRISE_ILLISIBLE},
        {"one flipped bit", retourne, tessara::noyau::MESSAGE_REPRISE_ILLISIBLE},
    };
    ecrit_fichier("casse.tsd", histoire);
    for (const Cas& c : illisibles) {
        SCOPED_TRACE(c.nom);
        ecrit_fichier("casse.chk", c.octets);
        EXPECT_EQ(erreur_de([] { tessara::Parametres::depuis_reprise("casse.chk"); }).first, c.message);
        EXPECT_EQ(erreur_de([] { tessara::Simulation::reprend("casse.chk", "branche"); }).first, c.message);
        EXPECT_EQ(erreur_de([] { tessara::Simulation::reprend("casse.chk"); }).first, c.message);
        EXPECT_EQ(lit_fichier("casse.tsd"), histoire);
        // Not even the branch's directory, made for it.
        EXPECT_FALSE(fs::exists("branche"));
    }
    for (const char* absent : {"absent.chk", "run"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(erreur_de([&] { tessara::Parametres::depuis_reprise(absent); }).first,
                  tessara::noyau::MESSAGE_REPRISE_ABSENTE);
        EXPECT_EQ(erreur_de([&] { tessara::Simulation::reprend(absent); }).first,
                  tessara::noyau::MESSAGE_REPRISE_ABSENTE);
    }

    // Changes of the genes or of the recorded columns, named in the detail.
    for (const auto& [cle, valeur] : std::vector<std::pair<std::string, int>>{
             {"locus2", 3}, {"aff_locus_2", 0}, {"aff_distance", 0}, {"graine", 12}}) {
        SCOPED_TRACE(cle);
        tessara::Parametres q = tessara::Parametres::depuis_reprise("bon.chk");
        ASSERT_NE(q.valeur(cle), valeur);
        q.fixe(cle, valeur);
        const auto [message, detail] = erreur_de([&] { tessara::Simulation::reprend("bon.chk", "branche", &q); });
        EXPECT_EQ(message, tessara::noyau::MESSAGE_REPRISE_PARAMETRES);
        EXPECT_NE(detail.find("la cle " + cle + " "), std::string::npos) << detail;
        EXPECT_FALSE(fs::exists("branche"));
    }
    // The history gone or shorter than at the checkpoint.
    fs::remove("bon.tsd");
    EXPECT_EQ(erreur_de([] { tessara::Simulation::reprend("bon.chk", "branche/plus/loin"); }).first,
              tessara::noyau::MESSAGE_REPRISE_COURBES);
    EXPECT_EQ(lit_fichier("bon.chk"), bon);
    EXPECT_FALSE(fs::exists("branche"));
    // After all that the thread is clean: the checkpoint still goes on.
    ecrit_fichier("bon.tsd", histoire);
    tessara::Simulation s = tessara::Simulation::reprend("bon.chk", "branche");
    EXPECT_EQ(s.jusqua_la_fin(), tessara::Etat::limite_annees);
}

TEST_F(RepriseEmbarquee, ARunThatCannotBeSavedThrowsAndAFailedWriteLeavesItAsItWas)
{
    const std::string cas = "bits";
    fs::create_directories("run");
    ecrit_fichier("run/tessara.mem", "");
    tessara::Simulation s(de_reference(cas), "run");
    s.avance(5);
    // Nowhere to write: the run is not harmed and goes on to its reference.
    fs::create_directories("occupe.chk");
    for (const std::string chemin : {"pas/de/dossier.chk", "occupe.chk"}) {
        SCOPED_TRACE(chemin);
        EXPECT_EQ(erreur_de([&] { s.sauve(chemin); }).first, tessara::noyau::MESSAGE_REPRISE_ECRITURE);
        EXPECT_EQ(s.etat(), tessara::Etat::en_cours);
    }
    EXPECT_FALSE(existe("run/tessara.err"));
    s.jusqua_la_fin();
    s.termine();
    comme_la_reference(cas, "run", 0);
    // A finished run has no state left to save.
    EXPECT_EQ(erreur_de([&] { s.sauve("fin.chk"); }).first, tessara::noyau::MESSAGE_REPRISE_ECRITURE);
    EXPECT_FALSE(existe("fin.chk"));

    // Nor has a failed one (scenario 3 reads parametre10 in its first year
    // of exchanges).
    std::string texte;
    for (const auto& l : lignes(lit_fichier((references / "scenario3" / "scenario3.tso").string())))
        if (l.rfind("parametre10 ", 0) != 0)
            texte += l + "\n";
    ecrit_fichier("sans_p10.tso", texte);
    tessara::Simulation echec(tessara::Parametres::depuis_fichier("sans_p10.tso"), "echec");
    EXPECT_THROW(echec.jusqua_la_fin(), tessara::Erreur);
    EXPECT_THROW(echec.sauve("echec.chk"), tessara::Erreur);
    EXPECT_FALSE(existe("echec.chk"));
}

TEST_F(RepriseEmbarquee, ARunSavedBeforeItsFirstYearGoesOnFromItsCheckpointElsewhere)
{
    // Its curve file is made only once the run computes: the save makes it
    // the run's, and copies it beside the checkpoint.
    const std::string cas = "bits";
    fs::create_directories("run");
    fs::create_directories("ailleurs");
    {
        tessara::Simulation s(de_reference(cas), "run");
        s.sauve("ailleurs/histoire.chk");
    }
    ASSERT_TRUE(existe("ailleurs/histoire.tsd"));
    tessara::Simulation suite = tessara::Simulation::reprend("ailleurs/histoire.chk");
    EXPECT_EQ(suite.annee(), 0);
    EXPECT_EQ(suite.jusqua_la_fin(), tessara::Etat::limite_annees);
    suite.termine();
    EXPECT_EQ(lit_fichier("ailleurs/histoire.tsd"), lit_fichier((references / cas / (cas + ".tsd")).string()));
}
