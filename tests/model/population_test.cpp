// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/population.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "genetics/genes.h"
#include "genetics/table_genes.h"
#include "model/colonnes_annee.h"
#include "model/frappes.h"
#include "model/resume_annee.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/fichiers.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

namespace {

const char* const ACCIDENT_POSITIF = "limite_effectif: accident positif ou nul, personne ne peut mourir pour "
                                     "ramener la population a taille_max_population";

std::vector<int> tailles(Population& p)
{
    std::vector<int> v;
    for (Groupe* g : groupes(p))
        v.push_back(g->nombre);
    return v;
}

struct Element : Maillon {
    explicit Element(int i) : indice(i) {}
    int indice;
};

} // namespace

// Pictures only when forced.
class Population_ : public TestDansDossier {
protected:
    PhotosDeTest photos;
};

TEST_F(Population_, ScaledDrawsAreTakenIn64Bits)
{
    ContexteDeTest contexte;
    // 32767 * 100000 does not fit in 32 bits; the pick must still be
    // floor(32767 * 100000 / 32768).
    ListeMemo liste;
    for (int i = 100000; i-- > 0;)
        liste.insere(new Element(i), 1);
    {
        ScriptTirages s(ctx().tirages, {32767});
        auto* e = static_cast<Element*>(liste.au_hasard(ctx().tirages, 0));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->indice, 99996);
    }
    while (liste.premier())
        delete liste.retire_courant();
}

TEST_F(Population_, ConstructionFoundsGroupsThenScattersMutants)
{
    {
        GenesDeTest g({{"taille_max_de_groupe", 20}}); // bit count optimiser
        Population pop(ctx(), 100);
        EXPECT_EQ(tailles(pop), std::vector<int>(11, 10));
        EXPECT_EQ(pop.effectif, 110); // above the cap until the first year
        // Each group was put first: numbers fall along the list.
        std::vector<Groupe*> v = groupes(pop);
        for (std::size_t k = 1; k < v.size(); ++k)
            EXPECT_EQ(v[k]->numero_groupe, v[k - 1]->numero_groupe - 1);
    }
    // Locus 1 is a 30-bit "temoin": founders almost never hold it all ones.
    for (int mutants : {0, 5}) {
        GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"surface_gene", 30}, {"locus1", 1}, {"locus2", 2}, {"taille_max_de_groupe", 20}, {"nombre_mutants_depart", mutants}});
        Population pop(ctx(), 100);
        EXPECT_EQ(pop.effectif, 110 + mutants);
        const std::string uns(30, '1');
        int trouves = 0;
        for (Groupe* gr : groupes(pop)) {
            bool en_tete = true; // mutants are welcomed first in their group
            for (Individu* i : membres(*gr)) {
                const bool mutant = bits_de(*i).substr(1, 30) == uns;
                EXPECT_FALSE(mutant && !en_tete);
                en_tete = en_tete && mutant;
                trouves += mutant;
            }
        }
        EXPECT_EQ(trouves, mutants);
    }
}

TEST_F(Population_, MutantIsBuiltThenSetThenPlaced)
{
    // "sexe" bit 0, "temoin" bits 1-2 (L = 3); two groups of two founders.
    GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"surface_gene", 2}, {"locus1", 1}, {"locus2", 2}, {"taille_max_de_groupe", 4}});
    Population pop(ctx(), 2);
    ASSERT_EQ(tailles(pop), (std::vector<int>{2, 2}));
    // Its own 9 draws (3 bits, efficacite, noise, age, coalition, score,
    // vitality), the two draws of the uniform value, then its group.
    ScriptTirages s(ctx().tirages, {16383, 16383, 16383, 0, 0, 0, 0, 0, 0, 0, 0, tirage_pour(1, 2)});
    pop.ajoute_mutants(1, 1);
    EXPECT_EQ(s.restants(), 0);
    EXPECT_EQ(tailles(pop), (std::vector<int>{2, 3}));
    Individu* mutant = membres(*groupes(pop)[1])[0];
    EXPECT_EQ(bits_de(*mutant), "011");
    EXPECT_EQ(valeur_gene(mutant->genome, GENE_TEMOIN, ctx().genes), 3); // decoded again
    const long long avant = ctx().tirages.nombre();
    pop.ajoute_mutants(0, 1);
    pop.ajoute_mutants(-2, 1);
    EXPECT_EQ(ctx().tirages.nombre(), avant);
    EXPECT_EQ(tailles(pop), (std::vector<int>{2, 3}));
}

TEST_F(Population_, GroupSizeLimitMustBePositive)
{
    // The reader refuses such files; the population keeps its own guard.
    for (int limite : {0, -3}) {
        GenesDeTest g;
        g->taille_max_de_groupe = limite;
        EXPECT_FATAL({ Population pop(ctx(), 10); }, MESSAGE_TAILLE_GROUPE);
    }
}

TEST_F(Population_, YearRecordsTheStateLeftByThePreviousYear)
{
    GenesDeTest g({{"aff_score_max", 1}, {"aff_score_moyen", 1}, {"taille_max_population", 30}, {"accident", -1000}});
    contexte_de_test().tirages.seme(7);
    Population pop(ctx(), 20);
    // The first group's best member scores 100 and dies of age this year:
    // the year's record still shows it, the next one no longer.
    Individu* meilleur = membres(*pop.premier_groupe())[0];
    fixe_bits(*meilleur, std::string(100, '1'));
    meilleur->score = -10;
    meilleur->age = meilleur->age_limite - 1;
    pop.recense(1);
    const ColonnesAnnee colonnes(*g, ctx().genes);
    std::vector<std::vector<int>> lignes, attendues;
    std::vector<std::vector<std::pair<int, int>>> points, attendus;
    for (int annee = 0; annee < 3; ++annee) {
        Groupe* premier = pop.premier_groupe();
        ASSERT_NE(premier, nullptr);
        // The first group's figures only, with the maze counts (0 here);
        // the window shows the population's best score.
        attendues.push_back({premier->score_max, static_cast<int>(premier->sc_moy), 0, 0});
        attendus.push_back({{1, pop.score_max}, {3, static_cast<int>(premier->sc_moy)}});
        const AnneeVecue a = vit_annee(pop);
        ASSERT_EQ(a.calculee, 1);
        EXPECT_TRUE(a.resume.enregistre);
        lignes.push_back(colonnes.ligne(a.resume));
        points.push_back(colonnes.points(a.resume));
        EXPECT_LE(pop.effectif, 30);
    }
    EXPECT_EQ(lignes[0][0], 100);
    EXPECT_LT(lignes[1][0], 100);
    EXPECT_EQ(lignes, attendues);
    EXPECT_EQ(points, attendus);
}

TEST_F(Population_, ExtinctPopulationRecordsNothing)
{
    const Cles optimiseur = {{"age_max", 1}};
    const Cles social = {{"simulation", 2}, {"scenario", 2}, {"locus1", 1}, {"locus2", 2}, {"age_max", 1}, {"aff_locus_2", 1}};
    for (const Cles& cles : {optimiseur, social}) {
        GenesDeTest g(cles);
        Population pop(ctx(), 10);
        // Everyone reaches the age limit during the first year.
        const AnneeVecue premiere = vit_annee(pop);
        ASSERT_EQ(premiere.calculee, 1);
        EXPECT_TRUE(premiere.resume.enregistre) << g->simulation;
        EXPECT_EQ(pop.nombre, 0);
        EXPECT_EQ(pop.effectif, 0);
        const AnneeVecue seconde = vit_annee(pop);
        EXPECT_EQ(seconde.calculee, 0);
        EXPECT_FALSE(seconde.resume.enregistre) << g->simulation;
        EXPECT_FALSE(seconde.resume.avec_groupe);
    }
}

TEST_F(Population_, RecordAndCurvesOfTheLociTruncateTheirMeans)
{
    // "temoin" 8 bits at locus index 1, a plain 8-bit gene at index 2.
    GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"locus1", 1}, {"locus2", 2}, {"locus3", 4}, {"aff_distance", 1}, {"aff_locus_2", 1}, {"aff_locus_3", 1}, {"aff_ecart_2", 1}, {"aff_ecart_3", 1}});
    Population pop(ctx(), 1); // one group of two founders
    std::vector<Individu*> v = membres(*pop.premier_groupe());
    ASSERT_EQ(v.size(), 2u);
    fixe_gene(*v[0], GENE_TEMOIN, 127);
    fixe_gene(*v[1], GENE_TEMOIN, 127);
    fixe_gene(*v[0], 4, 255);
    fixe_gene(*v[1], 4, 0);
    // Genomes changed in place: the group recounts its gene record (it keeps
    // it in step with arrivals and departures only).
    pop.premier_groupe()->recompte_genes();
    pop.recense(1);
    const ResumeAnnee r = vit_annee(pop).resume;
    // 127 / 255 = 0.498: 49, not 50. The record holds the means then the
    // distance; the curves the distance, the means, then the deviations.
    const ColonnesAnnee colonnes(*g, ctx().genes);
    EXPECT_EQ(colonnes.ligne(r), (std::vector<int>{49, 50, 0}));
    EXPECT_EQ(colonnes.points(r), (std::vector<std::pair<int, int>>{{0, 0}, {1, 49}, {2, 50}, {3, 0}, {4, 50}}));
}

TEST_F(Population_, DistanceJustBelowOneIsRecordedAs99)
{
    GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"surface_gene", 200}, {"interpgen", 1}, {"locus1", 1}, {"locus2", 2}, {"aff_distance", 1}});
    Population pop(ctx(), 1);
    std::vector<Individu*> v = membres(*pop.premier_groupe());
    ASSERT_EQ(v.size(), 2u);
    fixe_bits(*v[0], std::string(200, '0'), 1);
    fixe_bits(*v[1], std::string(199, '1') + "0", 1);
    pop.recense(1);
    const ResumeAnnee r = vit_annee(pop).resume;
    const ColonnesAnnee colonnes(*g, ctx().genes);
    EXPECT_EQ(colonnes.ligne(r), std::vector<int>{99});
    EXPECT_EQ(colonnes.points(r), (std::vector<std::pair<int, int>>{{0, 99}}));
}

TEST_F(Population_, CapStrikesUniformlyChosenIndividuals)
{
    // Three groups of two founders.
    {
        GenesDeTest g({{"taille_max_de_groupe", 4}, {"taille_max_population", 5}, {"accident", -1000}});
        Population pop(ctx(), 4);
        ASSERT_EQ(tailles(pop), (std::vector<int>{2, 2, 2}));
        Groupe* second = groupes(pop)[1];
        Individu* survivant = membres(*second)[0];
        ScriptTirages s(ctx().tirages, {tirage_pour(3, 6)}); // individual 3: the second group's second member
        const long long avant = ctx().tirages.nombre();
        pop.limite_effectif();
        EXPECT_EQ(ctx().tirages.nombre() - avant, 1);
        EXPECT_EQ(pop.effectif, 5);
        EXPECT_EQ(membres(*second), std::vector<Individu*>{survivant});
        EXPECT_EQ(contexte_de_test().compteurs.nb_morts, 1);
    }
    {
        // Nobody can die of an accident that adds vitality: the cap cannot be
        // reached, which is fatal instead of an endless loop.
        GenesDeTest g({{"taille_max_de_groupe", 4}, {"taille_max_population", 5}, {"accident", 0}});
        Population pop(ctx(), 4);
        EXPECT_FATAL(pop.limite_effectif(), ACCIDENT_POSITIF);
    }
    {
        GenesDeTest g({{"taille_max_de_groupe", 4}, {"taille_max_population", 6}, {"accident", 10}});
        Population pop(ctx(), 4);
        const long long avant = ctx().tirages.nombre();
        pop.limite_effectif();
        EXPECT_EQ(ctx().tirages.nombre(), avant);
        EXPECT_EQ(pop.effectif, 6);
    }
}

namespace {

// What a cap leaves that tests can compare between two populations: each
// group's members (age, vitality, drawn values), its cursor's place (the
// group's size on the head), then the deaths counted, the draws taken and the count.
std::vector<std::vector<int>> apres_le_plafond(Population& pop, long long morts, long long tirages)
{
    std::vector<std::vector<int>> v;
    for (Groupe* g : groupes(pop)) {
        std::vector<int> l;
        Maillon* const curseur = g->courant(); // before the walk that lists them
        const std::vector<Individu*> m = membres(*g);
        for (Individu* i : m)
            l.insert(l.end(), {i->age, i->age_limite, i->vitalite(), i->efficacite, i->id_coalition});
        l.push_back(static_cast<int>(std::find(m.begin(), m.end(), curseur) - m.begin()));
        v.push_back(l);
    }
    v.push_back({static_cast<int>(morts), static_cast<int>(tirages), pop.effectif});
    return v;
}

} // namespace

TEST_F(Population_, TheCapLeavesWhatStrikingTheListsOneByOneLeaves)
{
    // The cap strikes arrays, then writes back; the reference strikes the
    // members through their lists, one by one. Migration follows. Groups small and large
    // (past 128), one strike or several to kill, members past their age
    // limit (they die at their first strike), cursors anywhere beforehand.
    struct Cas {
        int taille_max_de_groupe, fondateurs, plafond, accident, vitalite_min;
    };
    const Cas cas[] = {
        {40, 600, 250, -30, 10},
        {40, 600, 250, -1000, 0},
        {600, 1500, 500, -25, 20},
        {600, 1500, 300, -1000, 0},
        {4000, 3000, 1000, -40, 5},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.taille_max_de_groupe);
        GenesDeTest genes({{"taille_max_de_groupe", c.taille_max_de_groupe},
                           {"taille_max_population", c.plafond},
                           {"accident", c.accident},
                           {"vitalite_max", 100},
                           {"vitalite_min", c.vitalite_min},
                           {"taux_migration", 30}});
        // Ways 0 and 1 strike the population as founded, members past their
        // age limit included; ways 2 and 3 first remove the dead, way 3 with
        // the cap's arrays filled on the way.
        std::vector<std::vector<int>> resultats[4];
        for (int voie = 0; voie < 4; ++voie) {
            ctx().tirages.seme(4242);
            Population pop(ctx(), c.fondateurs);
            int k = 0;
            for (Groupe* g : groupes(pop)) {
                for (Individu* i : membres(*g))
                    if (++k % 7 == 0)
                        i->age = i->age_limite;
                g->nieme(k % g->nombre);
                if (k % 5 == 0)
                    g->pointe(g->nieme(0)->precedent);
            }
            Frappes frappes(ctx());
            if (voie >= 2) {
                // As each group does at the end of its year.
                std::vector<Individu*> survivants;
                for (Groupe* g : groupes(pop)) {
                    g->retire_morts(&survivants);
                    if (voie == 3)
                        frappes.ajoute_groupe(g, survivants);
                }
                pop.releve();
            }
            ctx().tirages.seme(99);
            const long long morts = contexte_de_test().compteurs.nb_morts;
            const long long tirages = ctx().tirages.nombre();
            if (voie % 2 == 0) {
                while (pop.effectif > c.plafond) {
                    int r = ctx().tirages.dans(pop.effectif);
                    for (Groupe* g : groupes(pop)) {
                        if (r < g->nombre) {
                            pop.effectif -= g->accident(r);
                            break;
                        }
                        r -= g->nombre;
                    }
                }
            } else {
                ASSERT_TRUE(pop.limite_effectif(voie == 3 ? &frappes : nullptr));
            }
            // Then migration, way 3 reading the groups from the cap's arrays.
            pop.releve();
            ASSERT_TRUE(pop.migre(voie == 3 ? &frappes : nullptr));
            resultats[voie] = apres_le_plafond(pop, contexte_de_test().compteurs.nb_morts - morts,
                                               ctx().tirages.nombre() - tirages);
        }
        EXPECT_EQ(resultats[0], resultats[1]);
        EXPECT_EQ(resultats[2], resultats[3]);
        EXPECT_NE(resultats[0], resultats[2]);
        EXPECT_EQ(resultats[1].back()[2], c.plafond);
        if (c.accident > -100) {
            EXPECT_GT(resultats[1].back()[1], resultats[1].back()[0]); // some strikes did not kill
        }
    }
}

TEST_F(Population_, Migration)
{
    struct Cas {
        int taille, taux;
        std::vector<int> script;
        std::vector<int> tailles;
        int tirages;
        int migrant; // its index among all individuals, -1 for none
    } cas[] = {
        {1, 100, {}, {2}, 0, -1},   // a single group: nobody moves
        {2, 24, {}, {2, 2}, 0, -1}, // 24 % of 4 is below one migrant
        // Individual 2 (first of the second group) moves to the first group.
        {2, 25, {tirage_pour(2, 4), tirage_pour(0, 2)}, {3, 1}, 2, 2},
        // Individual 1 is drawn back into its own group, and put first.
        {2, 25, {tirage_pour(1, 4), tirage_pour(0, 2)}, {2, 2}, 2, 1},
    };
    for (const Cas& c : cas) {
        GenesDeTest g({{"taille_max_de_groupe", 4}, {"taux_migration", c.taux}});
        Population pop(ctx(), c.taille);
        std::vector<Individu*> avant_migration;
        for (Groupe* gr : groupes(pop))
            for (Individu* i : membres(*gr))
                avant_migration.push_back(i);
        ScriptTirages s(ctx().tirages);
        for (int v : c.script)
            s.ajoute(v);
        const long long avant = ctx().tirages.nombre();
        pop.migre();
        EXPECT_EQ(ctx().tirages.nombre() - avant, c.tirages) << c.taille << " " << c.taux;
        EXPECT_EQ(tailles(pop), c.tailles);
        if (c.migrant >= 0) {
            EXPECT_EQ(membres(*groupes(pop)[0])[0], avant_migration[c.migrant]);
        }
    }
}

TEST_F(Population_, LargeGroupsGiveHalfToANewGroupPlacedFirst)
{
    GenesDeTest g({{"taille_max_de_groupe", 1}});
    Population pop(ctx(), 1); // three groups of one: exactly the limit
    ASSERT_EQ(tailles(pop), (std::vector<int>{1, 1, 1}));
    Groupe* grand = groupes(pop)[0];
    for (int k = 0; k < 4; ++k)
        grand->accueille(individu(), 2);
    std::vector<Individu*> avant = membres(*grand);
    ScriptTirages s(ctx().tirages, {tirage_pour(4, 5), tirage_pour(0, 4)});
    pop.scinde();
    EXPECT_EQ(s.restants(), 0);
    // Half of 5 is 2; the new group is not examined again in the same pass.
    EXPECT_EQ(tailles(pop), (std::vector<int>{2, 3, 1, 1}));
    Groupe* nouveau = groupes(pop)[0];
    EXPECT_EQ(nouveau->numero_groupe, grand->numero_groupe + 1);
    EXPECT_EQ(membres(*nouveau), (std::vector<Individu*>{avant[0], avant[4]}));
    EXPECT_EQ(membres(*grand), (std::vector<Individu*>{avant[1], avant[2], avant[3]}));
}

TEST_F(Population_, PictureOfTheLivingWhenDueOrForced)
{
    GenesDeTest g;
    TraceDeTest trace;
    Population pop(ctx(), 10);
    ASSERT_EQ(tailles(pop), (std::vector<int>{6, 6}));
    Individu* mort = membres(*groupes(pop)[1])[2];
    mort->age = mort->age_limite;
    std::vector<std::string> rangees;
    for (Groupe* gr : groupes(pop))
        for (Individu* i : membres(*gr))
            if (i != mort)
                rangees.push_back(bits_de(*i));

    pop.prend_photo(0); // period 0: not due
    EXPECT_EQ(trace.fenetre.photos, 0);
    EXPECT_EQ(tailles(pop), (std::vector<int>{6, 6})); // no tally either

    pop.prend_photo(1);
    EXPECT_EQ(trace.fenetre.photos, 1);
    EXPECT_EQ(trace.fenetre.largeur, 100);
    EXPECT_EQ(trace.fenetre.hauteur, 11);
    EXPECT_EQ(trace.fenetre.rangees, rangees);
    EXPECT_EQ(trace.fenetre.fins, 1);
    // The alliance file of the first group: nobody numbered in it.
    EXPECT_EQ(lit_fichier("alliance.gaj"), "0   \n");
}

TEST_F(Population_, CurveNumbersStayWhenNoGroupIsLeft)
{
    GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"locus1", 1}, {"locus2", 2}, {"age_max", 1}, {"aff_distance", 1}, {"aff_locus_2", 1}});
    Population pop(ctx(), 10);
    const ColonnesAnnee colonnes(*g, ctx().genes);
    auto numeros = [&colonnes](const ResumeAnnee& r) {
        std::vector<int> n;
        for (const auto& point : colonnes.points(r))
            n.push_back(point.first);
        return n;
    };
    const AnneeVecue premiere = vit_annee(pop); // everyone dies this year
    ASSERT_EQ(premiere.calculee, 1);
    const AnneeVecue seconde = vit_annee(pop);
    ASSERT_EQ(seconde.calculee, 0);
    // Without a first group there is no distance point, but the locus mean
    // keeps its curve.
    EXPECT_EQ(numeros(premiere.resume), (std::vector<int>{0, 1}));
    EXPECT_EQ(numeros(seconde.resume), std::vector<int>{1});
}

namespace {
// What a member shows, and where its group's cursor stands, group by group.
struct Etat {
    std::vector<std::vector<std::string>> membres;
    std::vector<int> curseurs; // rank of the cursor's member, -1 before the first
    bool operator==(const Etat&) const = default;
};

Etat etat(Population& p)
{
    Etat e;
    for (Groupe* g : groupes(p)) {
        Maillon* curseur = g->courant();
        e.curseurs.push_back(-1);
        e.membres.emplace_back();
        int rang = 0;
        for (Individu* i : membres(*g)) {
            if (i == curseur)
                e.curseurs.back() = rang;
            ++rang;
            e.membres.back().push_back(bits_de(*i) + " " + std::to_string(i->age) + " " + std::to_string(i->score) +
                                       " " + std::to_string(i->vitalite()) + " " + std::to_string(i->rang) + " " +
                                       std::to_string(i->id_coalition) + " " + std::to_string(i->distance_moyenne));
        }
        g->pointe(curseur);
    }
    return e;
}
} // namespace

TEST_F(Population_, CompactionPutsEachGroupsMembersSideBySideAndChangesNothingElse)
{
    GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"surface_gene", 4}, {"locus1", 1}, {"locus2", 2}, {"locus3", 3}, {"taille_max_population", 300}, {"taille_max_de_groupe", 40}, {"taux_migration", 20}, {"accident", -200}, {"aff_distance", 1}});
    Population pop(ctx(), 300);
    for (int annee = 0; annee < 6; ++annee)
        vit_annee(pop);
    ASSERT_GT(pop.nombre, 3);
    // The years end compacted: the first group reversed, its members now
    // stand last address first.
    Groupe* premier = groupes(pop)[0];
    std::vector<Individu*> inverse = membres(*premier);
    std::reverse(inverse.begin(), inverse.end());
    std::vector<Maillon*> liens(inverse.begin(), inverse.end());
    premier->reordonne(liens.data(), static_cast<int>(liens.size()));
    // Scatter the cursors: one on a member, one before the first.
    groupes(pop)[1]->nieme(3);
    groupes(pop)[2]->premier();
    const Etat avant = etat(pop);
    ASSERT_EQ(avant.curseurs[1], 3);
    ASSERT_TRUE(pop.compacte());
    EXPECT_EQ(etat(pop), avant);
    EXPECT_NE(membres(*premier), inverse); // they moved
    const Individu* precedent = nullptr;
    for (Groupe* gr : groupes(pop)) {
        EXPECT_TRUE(gr->stat_genes == genes_recomptes(*gr));
        for (Individu* i : membres(*gr)) {
            EXPECT_LT(precedent, i); // in group order, lowest address first
            precedent = i;
        }
        // The rank table and the back links follow the new places.
        const std::vector<Individu*> v = membres(*gr);
        for (std::size_t k = 0; k < v.size(); ++k) {
            EXPECT_EQ(gr->nieme(static_cast<int>(k)), v[k]);
            EXPECT_EQ(v[k]->precedent, k ? v[k - 1] : gr->nieme(0)->precedent);
        }
    }
}

TEST_F(Population_, NoCompactionWhileMembersPointAtEachOther)
{
    GenesDeTest g({{"simulation", 2}, {"scenario", 7}, {"surface_gene", 4}, {"locus1", 1}, {"locus2", 18}, {"locus3", 2}, {"taille_max_population", 60}, {"taille_max_de_groupe", 40}, {"accident", -200}});
    Population pop(ctx(), 60);
    std::vector<Individu*> v = membres(*pop.premier_groupe());
    ASSERT_GE(v.size(), 2u);
    for (Individu* i : v)
        i->parrainage.quitte_parrain(0);
    v[1]->parrainage.prend_parrain(&v[0]->parrainage, 1, 1, 0);
    const Etat avant = etat(pop);
    EXPECT_FALSE(pop.compacte());
    EXPECT_EQ(membres(*pop.premier_groupe()), v); // nothing moved
    EXPECT_EQ(etat(pop), avant);
    v[1]->parrainage.quitte_parrain(0);
    EXPECT_TRUE(pop.compacte());
    EXPECT_EQ(etat(pop), avant);
}

TEST_F(Population_, TheSummaryHoldsGeneFiguresStoredOutOfProportionWithinTheIntRange)
{
    // A restored run keeps the sums of its large loci as its checkpoint gave
    // them: the summary's figures are held within the int range (NaN as 0)
    // instead of a conversion without meaning.
    GenesDeTest g({{"simulation", 2}, {"scenario", 2}, {"surface_gene", 4}, {"locus1", 1}, {"locus2", 2}});
    Population pop(ctx(), 20);
    pop.stat_genes.sommes[1][0] = 4.2e237;
    pop.stat_genes.sommes[1][1] = -4.2e237;
    pop.stat_genes.sommes[2][0] = std::numeric_limits<double>::quiet_NaN();
    const ResumeAnnee r = pop.resume();
    EXPECT_EQ(r.moyennes[1], INT_MAX);
    EXPECT_EQ(r.ecarts[1], INT_MIN);
    EXPECT_EQ(r.moyennes[2], 0);
}
