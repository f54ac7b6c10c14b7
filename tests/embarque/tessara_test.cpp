// SPDX-License-Identifier: GPL-3.0-or-later
// The embedding interface: runs of the fixed-seed reference cases made
// through it, several in one process, interleaved or on threads, leave the
// very files of runs made alone by the program; a fatal error comes back as
// an exception and leaves the run unusable but safe.

#include "tessara/tessara.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "support/dossier_temporaire.h"
#include "support/fichiers.h"

namespace fs = std::filesystem;

namespace {

const fs::path references = TESSARA_REFERENCES;

// A reference case's run, through the interface, in `dossier` (its run log
// created first, as the reference run had one).
tessara::Simulation lance(const std::string& cas, const fs::path& dossier)
{
    fs::create_directories(dossier);
    ecrit_fichier((dossier / "tessara.mem").string(), "");
    auto p = tessara::Parametres::depuis_fichier((references / cas / (cas + ".tso")).string());
    return tessara::Simulation(p, dossier.string());
}

// Every file the reference run wrote, byte for byte, and no other.
void compare_a_la_reference(const std::string& cas, const fs::path& dossier)
{
    std::set<std::string> attendus, ecrits;
    for (const auto& e : fs::directory_iterator(references / cas))
        if (e.path().extension() != ".tso")
            attendus.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dossier))
        ecrits.insert(e.path().filename().string());
    EXPECT_EQ(ecrits, attendus) << cas;
    for (const auto& nom : attendus) {
        std::string attendu = lit_fichier((references / cas / nom).string());
        std::string ecrit = lit_fichier((dossier / nom).string());
        if (nom == "tessara.mem") {
            attendu = sans_heure(attendu);
            ecrit = sans_heure(ecrit);
        }
        EXPECT_TRUE(ecrit == attendu) << cas << ": " << nom << " differs from the reference";
    }
}

class Embarque : public TestDansDossier {};

} // namespace

TEST_F(Embarque, TwoExamplesInterleavedYearByYearWriteTheirReferenceFiles)
{
    // A social scenario with pictures and alliances, and the maze optimiser.
    tessara::Simulation a = lance("scenario7_photos", "a");
    tessara::Simulation b = lance("labyrinthe", "b");
    tessara::Etat ea = tessara::Etat::en_cours, eb = tessara::Etat::en_cours;
    while (ea == tessara::Etat::en_cours || eb == tessara::Etat::en_cours) {
        ea = a.avance();
        eb = b.avance();
    }
    a.termine();
    b.termine();
    compare_a_la_reference("scenario7_photos", "a");
    compare_a_la_reference("labyrinthe", "b");
}

TEST_F(Embarque, RunsOnThreadsWriteTheirReferenceFiles)
{
    const std::vector<std::string> cas = {"scenario3", "scenario4", "bosses", "bits"};
    std::vector<std::thread> fils;
    for (const auto& c : cas)
        fils.emplace_back([c] { lance(c, c).jusqua_la_fin(); });
    for (auto& f : fils)
        f.join();
    for (const auto& c : cas)
        compare_a_la_reference(c, c);
}

TEST_F(Embarque, TheSummaryHoldsTheCurveFileAndTheRunLogItsLine)
{
    tessara::Simulation s = lance("scenario3", ".");
    EXPECT_EQ(s.jusqua_la_fin(), tessara::Etat::limite_annees);
    const int annee = s.annee();
    const tessara::Genomes g = s.genomes();
    const tessara::Individus individus = s.individus();
    // The run's end made its last record: the summary is whole before the
    // files are completed, and the run log's means count that line.
    const tessara::Resume r = s.resume();
    const tessara::Journal j = s.journal();
    s.termine();

    std::vector<std::string> colonnes;
    for (const auto& c : tessara::colonnes(tessara::Parametres::depuis_fichier(
             (references / "scenario3" / "scenario3.tso").string())))
        colonnes.push_back(c.nom);
    EXPECT_EQ(r.colonnes, colonnes);
    EXPECT_EQ(r.colonnes.front(), "year");
    std::string texte;
    for (const auto& ligne : r.lignes) {
        ASSERT_EQ(ligne.size(), r.colonnes.size());
        for (std::size_t c = 0; c < ligne.size(); ++c)
            texte += std::to_string(ligne[c]) + (c + 1 < ligne.size() ? "\t" : "\n");
    }
    EXPECT_EQ(texte, lit_fichier("scenario3.tsd"));

    std::string noms;
    for (std::size_t k = 0; k < j.size(); ++k)
        noms += j[k].first + (k + 1 < j.size() ? "\t" : "\n");
    EXPECT_EQ(noms, lit_fichier("tessara.sgn"));
    const auto valeurs = champs(lignes(lit_fichier("tessara.mem")).at(0));
    ASSERT_EQ(valeurs.size(), j.size());
    for (std::size_t k = 1; k < j.size(); ++k)
        EXPECT_EQ(std::to_string(j[k].second), valeurs[k]) << j[k].first;

    const auto p = tessara::Parametres::depuis_fichier((references / "scenario3" / "scenario3.tso").string());
    EXPECT_EQ(annee, p.valeur("nb_periodes_de_vie"));
    EXPECT_GT(g.individus, 0);
    EXPECT_EQ(g.valeurs.size(), static_cast<std::size_t>(g.individus) * static_cast<std::size_t>(g.bits));
    for (auto bit : g.valeurs)
        ASSERT_LE(bit, 1);

    // The table of individuals: one row per genome, the year reached, each
    // group's members numbered from 0, the declared genes after the fields.
    const std::vector<std::string> debut = {"year", "group", "individual", "age", "male", "vitality", "score",
                                            "coalition"};
    ASSERT_GT(individus.colonnes.size(), debut.size());
    EXPECT_TRUE(std::equal(debut.begin(), debut.end(), individus.colonnes.begin()));
    EXPECT_EQ(individus.lignes, static_cast<std::size_t>(g.individus));
    const std::size_t n = individus.colonnes.size();
    ASSERT_EQ(individus.valeurs.size(), individus.lignes * n);
    int groupe = -1, rang = 0;
    for (std::size_t i = 0; i < individus.lignes; ++i) {
        const int* ligne = individus.valeurs.data() + i * n;
        EXPECT_EQ(ligne[0], annee);
        rang = ligne[1] == groupe ? rang + 1 : 0;
        groupe = ligne[1];
        EXPECT_EQ(ligne[2], rang);
        EXPECT_TRUE(ligne[4] == 0 || ligne[4] == 1);
    }
}

TEST_F(Embarque, AFatalErrorIsThrownAndLeavesTheRunFailedWithItsLinesWritten)
{
    // Scenario 3 reads parametre10 in its first year of exchanges.
    std::string texte;
    for (const auto& l : lignes(lit_fichier((references / "scenario3" / "scenario3.tso").string())))
        if (l.rfind("parametre10 ", 0) != 0)
            texte += l + "\n";
    ecrit_fichier("sans_p10.tso", texte);
    tessara::Simulation s(tessara::Parametres::depuis_fichier("sans_p10.tso"), "run");
    try {
        s.jusqua_la_fin();
        FAIL() << "no fatal error";
    } catch (const tessara::Erreur& e) {
        EXPECT_EQ(e.message(), "3957105884");
    }
    EXPECT_EQ(s.etat(), tessara::Etat::erreur);
    EXPECT_THROW(s.avance(), tessara::Erreur);
    EXPECT_THROW(s.termine(), tessara::Erreur);
    // As the program leaves them: the message logged, the recorded line kept.
    EXPECT_EQ(lit_fichier("run/tessara.err"), "3957105884\n\n");
    EXPECT_EQ(lignes(lit_fichier("run/sans_p10.tsd")).size(), 1u);

    // The thread is left clean: another run after it gives its reference.
    lance("bits", "apres").jusqua_la_fin();
    compare_a_la_reference("bits", "apres");
}

TEST_F(Embarque, AFatalErrorWhileTheFoundersAreMadeFreesWhatWasMade)
{
    // The distance needs the "temoin" gene: without it the census of the
    // founders stops the set-up after every group was made (the sanitizer
    // build's leak check sees any group or founder left behind).
    std::string texte;
    for (const auto& l : lignes(lit_fichier((references / "scenario3" / "scenario3.tso").string())))
        if (l.rfind("locus", 0) != 0 || l.find(" 2") == std::string::npos)
            texte += l + "\n";
    ecrit_fichier("sans_temoin.tso", texte);
    try {
        tessara::Simulation s(tessara::Parametres::depuis_fichier("sans_temoin.tso"), "run");
        FAIL() << "no fatal error";
    } catch (const tessara::Erreur& e) {
        EXPECT_EQ(e.message(), "gene non declare: 2\n");
    }
    lance("bits", "apres").jusqua_la_fin();
    compare_a_la_reference("bits", "apres");
}

TEST_F(Embarque, AFatalErrorWhileTheRunWritesItsLastLinesIsThrownNotACrash)
{
    // The curve file replaced by a directory: the end of the run cannot
    // append its last lines, whether it is ended or simply let go.
    for (const bool termine : {true, false}) {
        const std::string dossier = termine ? "fin" : "abandon";
        {
            tessara::Simulation s = lance("bits", dossier);
            s.avance(3);
            fs::remove(fs::path(dossier) / "bits.tsd");
            fs::create_directory(fs::path(dossier) / "bits.tsd");
            if (termine) {
                EXPECT_THROW(s.termine(), tessara::Erreur);
                EXPECT_EQ(s.etat(), tessara::Etat::erreur);
            }
        }
        EXPECT_EQ(lit_fichier((fs::path(dossier) / "tessara.err").string()).rfind("reouverture fichier sauvegarde", 0),
                  0u)
            << dossier;
    }
    lance("bits", "apres").jusqua_la_fin();
    compare_a_la_reference("bits", "apres");
}

TEST_F(Embarque, ParametersSetInCodeAreCheckedLikeTheFile)
{
    tessara::Parametres p = tessara::Parametres::depuis_fichier((references / "bits" / "bits.tso").string());
    p.fixe("nb_periodes_de_vie", 3);
    p.fixe("graine", 5);
    EXPECT_EQ(p.valeur("nb_periodes_de_vie"), 3);
    EXPECT_EQ(p.nom(), "bits");
    struct Cas {
        const char* cle;
        int valeur;
        const char* mot; // the message names it
    } refus[] = {{"pas_une_cle", 1, "pas_une_cle"}, {"taille_max_population", -1, "taille_max_population"}, {"graine", -3, "graine"}};
    for (const auto& c : refus) {
        try {
            p.fixe(c.cle, c.valeur);
            ADD_FAILURE() << c.cle << " accepted";
        } catch (const tessara::Erreur& e) {
            EXPECT_NE(std::string(e.what()).find(c.mot), std::string::npos) << e.what();
        }
    }
    // Outside a run a refusal logs nowhere: it is the caller's to report.
    EXPECT_FALSE(existe("tessara.err"));
    tessara::Simulation s(p, "code");
    EXPECT_EQ(s.graine(), 5u);
    EXPECT_EQ(s.jusqua_la_fin(), tessara::Etat::limite_annees);
    EXPECT_EQ(s.annee(), 3);
    EXPECT_THROW(tessara::Parametres::depuis_fichier("absent.tso"), tessara::Erreur);
}

TEST_F(Embarque, ParametersSetInCodeGiveTheirKeysAsReadAndMayLeaveOutTheOutputsKeys)
{
    // The keys of a file as the run reads them make the same run.
    const auto fichier = tessara::Parametres::depuis_fichier((references / "bits" / "bits.tso").string());
    const auto valeurs = fichier.valeurs();
    ASSERT_FALSE(valeurs.empty());
    EXPECT_EQ(valeurs.front().first, "niveau_affichage");
    tessara::Parametres code;
    for (const auto& [cle, valeur] : valeurs)
        code.fixe(cle, valeur);
    EXPECT_EQ(code.valeurs(), valeurs);
    ecrit_fichier("run/tessara.mem", "");
    tessara::Simulation(code, "run").jusqua_la_fin();
    EXPECT_EQ(lit_fichier("run/tessara.tsd"), lit_fichier((references / "bits" / "bits.tsd").string()));

    // Without the keys of the window and the outputs, their values in code.
    std::vector<std::string> en_code;
    for (const auto& c : tessara::cles())
        if (c.defaut_en_code)
            en_code.push_back(c.nom);
    EXPECT_EQ(en_code, (std::vector<std::string>{"niveau_affichage", "sauve_periode", "photo_periode", "aff_periode",
                                                 "convergence"}));
    tessara::Parametres sans;
    for (const auto& [cle, valeur] : valeurs)
        if (std::find(en_code.begin(), en_code.end(), cle) == en_code.end())
            sans.fixe(cle, valeur);
    const auto lues = sans.valeurs();
    for (const auto& c : tessara::cles()) {
        if (!c.defaut_en_code)
            continue;
        const std::pair<std::string, int> attendue(c.nom, *c.defaut_en_code);
        EXPECT_NE(std::find(lues.begin(), lues.end(), attendue), lues.end()) << c.nom;
    }
    tessara::Simulation s(sans, "sans");
    EXPECT_EQ(s.jusqua_la_fin(), tessara::Etat::limite_annees);
    // A mandatory key of the model is still mandatory.
    tessara::Parametres incomplet;
    incomplet.fixe("simulation", 1);
    EXPECT_THROW(tessara::Simulation(incomplet, "incomplet"), tessara::Erreur);
    EXPECT_THROW(incomplet.valeurs(), tessara::Erreur);
    EXPECT_THROW(tessara::colonnes(incomplet), tessara::Erreur);
}
