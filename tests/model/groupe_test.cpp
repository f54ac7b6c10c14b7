// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/groupe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genetics/table_genes.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

namespace {

// "sexe" bit 0, "temoin" bits 1-2, "favorable" bits 3-4 (L = 5).
Cles social(int scenario = 2, const Cles& autres = {})
{
    Cles c = {{"simulation", 2}, {"scenario", scenario}, {"surface_gene", 2}, {"locus1", 1}, {"locus2", 2}, {"locus3", 3}};
    // Appended behind the defaults, so a key may stand twice in the list. The run with 12-bit loci
    // passes surface_gene again and counts on the later entry prevailing.
    c.insert(c.end(), autres.begin(), autres.end());
    return c;
}

// Reads the ranks in the order of the vector given, not in the order of the group's list, so
// members held by initial position can be checked wherever a sort has moved them.
std::vector<int> rangs(const std::vector<Individu*>& v)
{
    std::vector<int> r;
    for (Individu* i : v)
        r.push_back(i->rang);
    return r;
}

// Members whose scores are these (of the given sex in a social run).
std::vector<Individu*> scores(Groupe& g, const std::vector<int>& s, int male = -1)
{
    // The vector keeps the order of the scores: v[k] remains the handle on the k-th score after
    // the group has reordered its own list.
    std::vector<Individu*> v;
    for (int x : s)
        v.push_back(individu({.male = male, .score = x}));
    return remplit(g, v);
}

// Whether the text display received exactly one more character.
struct Marque {
    // Ending the line brings the column back to 0. Build the object just before the call under
    // test, since text displayed in between would shift the column that ecrit() reads.
    Marque() { contexte_de_test().sorties.fin_ligne(); }
    // Exact equality matters: neither silence (column 0) nor two characters pass for the single
    // mark.
    bool ecrite() const { return contexte_de_test().sorties.affichage().colonne() == 1; }
};

} // namespace

using Groupe_ = TestDansDossier;

// The second constructor argument is the number of founders, and -1 makes a temporary group, which
// has the number 0. The numbers are compared with one another, so the test holds wherever the
// count starts.
TEST_F(Groupe_, NumbersAndFounders)
{
    GenesDeTest g; // bit count optimiser
    Groupe a(ctx(), 0), b(ctx(), 3), provisoire(ctx(), -1);
    EXPECT_EQ(b.numero_groupe, a.numero_groupe + 1);
    EXPECT_EQ(provisoire.numero_groupe, 0);
    EXPECT_EQ(b.nombre, 3);
    // Founding leaves score_max at -10 although the three members already have scores of 0 or
    // more, as the loop below checks. The maximum cannot be relied on before a tally.
    EXPECT_EQ(b.score_max, -10);
    for (Individu* i : membres(b))
        EXPECT_GE(i->score, 0); // evaluated once when founded
    Groupe c(ctx(), 0);
    EXPECT_EQ(c.numero_groupe, b.numero_groupe + 1); // temporary groups take no number
}

// In modes 0 and 1 accueille returns how many members of the newcomer's sex the group now has, and
// in mode 2 the size of the whole group. The males give 1, 2, 3, the females then start again at
// 1, and mode 2 gives 6 and 7.
TEST_F(Groupe_, WelcomeKeepsMalesFirst)
{
    GenesDeTest g(social());
    Groupe sans_males(ctx(), -1);
    Individu* f0 = individu({.male = 0});
    Individu* f1 = individu({.male = 0});
    // With no male in the list, the place after the last male is the very front, so f1 ends up
    // ahead of f0.
    EXPECT_EQ(sans_males.accueille(f0, 0), 1);
    EXPECT_EQ(sans_males.accueille(f1, 1), 2);
    EXPECT_EQ(membres(sans_males), (std::vector<Individu*>{f1, f0}));

    Groupe gr(ctx(), -1);
    Individu* m1 = individu({.male = 1});
    Individu* m2 = individu({.male = 1});
    Individu* m3 = individu({.male = 1});
    Individu* fa = individu({.male = 0});
    Individu* fb = individu({.male = 0});
    Individu* fc = individu({.male = 0});
    Individu* m4 = individu({.male = 1});
    // Each male goes to the front: m1, then m2 m1, then m3 m2 m1. Modes 0 and 1 give the same
    // place and the same count here.
    EXPECT_EQ(gr.accueille(m1, 0), 1);
    EXPECT_EQ(gr.accueille(m2, 1), 2);
    EXPECT_EQ(gr.accueille(m3, 0), 3);
    EXPECT_EQ(gr.accueille(fa, 0), 1); // the fourth member, after the last male
    EXPECT_EQ(gr.accueille(fb, 1), 2); // first among the females
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{m3, m2, m1, fb, fa}));
    EXPECT_EQ(gr.accueille(fc, 2), 6); // mode 2: first, whatever the sex
    EXPECT_EQ(gr.accueille(m4, 2), 7);
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{m4, fc, m3, m2, m1, fb, fa}));
    // Mode 2 has broken the males-first order: fc stands second, so the first four entries are not
    // the four males. The count itself still includes m4.
    EXPECT_EQ(gr.nb_males, 4);
    EXPECT_EQ(gr.stat_genes.compte(0, 1), 4); // the sex locus counted per member
    // The three females leave this count at 0: on the sex locus, index 1 counts the males, but
    // index 0 is not a count of the females.
    EXPECT_EQ(gr.stat_genes.compte(0, 0), 0);
}

// extrait has no argument: it acts on the current member, which nieme sets beforehand, counting
// from 0. Here nieme(1) selects b.
TEST_F(Groupe_, ExtractTakesTheCurrentMemberOut)
{
    GenesDeTest g(social());
    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1});
    Individu* b = individu({.male = 1});
    Individu* c = individu({.male = 0});
    fixe_gene(*b, GENE_TEMOIN, 3);
    remplit(gr, {a, b, c});
    // Read before the removal because the test sets this gene on b alone. Whether a and c are also
    // counted depends on the genes they were built with, so just the difference of one can be
    // checked.
    const int actifs = gr.stat_genes.compte(1, 1);
    gr.nieme(1);
    Individu* sorti = gr.extrait();
    EXPECT_EQ(sorti, b);
    // Out of the group, b is back at rank 0, the rank of a newly built individual.
    EXPECT_EQ(sorti->rang, 0);
    EXPECT_EQ(gr.nb_males, 1);
    EXPECT_EQ(gr.stat_genes.compte(1, 1), actifs - 1);
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{a, c}));
    // The group no longer holds b once it is extracted, so the test has to delete it.
    delete sorti;
}

TEST_F(Groupe_, TheGeneRecordKeptInStepEqualsARecountAfterEveryChange)
{
    // Two-bit loci, whose sums are kept in step, and 12-bit ones, whose sums
    // each tally recounts.
    for (const int surface : {2, 12}) {
        // This repeats the surface_gene key that social() already sets. The maximum gene value
        // follows from the width: 3 for two bits, 4095 for twelve.
        GenesDeTest g(social(2, {{"surface_gene", surface}}));
        const int max = (1 << surface) - 1;
        Groupe gr(ctx(), -1);
        std::vector<Individu*> v;
        for (int k = 0; k < 7; ++k) {
            Individu* i = individu({.male = k % 2, .age_limite = k == 3 ? 1 : 100, .score = 10 * k});
            // With two-bit loci this runs through 0, 1, 2, 3, 0, 1, 2, so each gene value occurs
            // among the arrivals. With twelve bits it gives 0, 5, 10 and so on up to 30.
            fixe_gene(*i, GENE_TEMOIN, (k * 5) % (max + 1));
            fixe_gene(*i, GENE_FAVORABLE, max - k);
            v.push_back(i);
        }
        // Compares the record the group maintains with a fresh count over its members. It is
        // called after each stage, so the first failure names the operation that let the two drift
        // apart.
        auto verifie = [&](const char* etape) {
            EXPECT_TRUE(gr.stat_genes == genes_recomptes(gr)) << etape << ", " << surface << " bits";
        };
        remplit(gr, {v[0], v[1], v[2], v[3]});
        verifie("arrivals");
        gr.accueille(v[4], 0);
        gr.accueille(v[5], 1);
        gr.accueille(v[6], 2);
        verifie("arrivals by sex");
        // The member taken out here must not be v[3], which has to stay in the list to die in the
        // tally below.
        gr.nieme(2);
        delete gr.extrait();
        verifie("a departure");
        // Members start at age 1 by default, and the limit is inclusive, so an age_limite of 1 is
        // already reached. Seven arrivals less one departure and this death leave 5.
        gr.statistiques(0); // v[3] is past its age limit
        EXPECT_EQ(gr.nombre, 5);
        verifie("a death");
        // Mode 0 sorts the females and mode 1 the males, so it takes both calls to rank the whole
        // group by sex.
        gr.trie(0);
        gr.trie(1);
        verifie("ranked by sex");
        gr.trie(2);
        verifie("ranked");
        gr.une_annee();
        verifie("a year");
    }
}

// The two deaths have separate causes: vieux has reached his age limit despite a vitality of 90,
// and faible is one below vitalite_min. Neither may enter the means, which are taken over a and d:
// (10 + 30) / 2 for the scores, (40 + 60) / 2 for the vitality and (20 + 40) / 2 for efficacite.
TEST_F(Groupe_, TallyRemovesTheDeadAndComputesTheMeans)
{
    GenesDeTest g(social(2, {{"vitalite_min", 5}}));
    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1, .vitalite = 40, .score = 10, .efficacite = 20});
    Individu* vieux = individu({.male = 1, .age = 100, .age_limite = 100, .vitalite = 90});
    Individu* faible = individu({.male = 0, .vitalite = 4});
    Individu* d = individu({.male = 0, .vitalite = 60, .score = 30, .efficacite = 40});
    fixe_gene(*a, GENE_TEMOIN, 3); // actif
    fixe_gene(*d, GENE_TEMOIN, 2); // middle state
    remplit(gr, {a, vieux, faible, d});
    gr.statistiques(0);
    EXPECT_EQ(contexte_de_test().compteurs.nb_morts, 2);
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{a, d}));
    EXPECT_EQ(gr.nb_males, 1);
    EXPECT_EQ(gr.score_max, 30);
    EXPECT_FLOAT_EQ(gr.sc_moy, 20.0f);
    EXPECT_FLOAT_EQ(gr.vit_moy, 50.0f);
    EXPECT_FLOAT_EQ(gr.efficacite_moy, 30.0f);
    // Scores of the actif members over the actif and middle-state ones.
    EXPECT_FLOAT_EQ(gr.score_mut, 5.0f);
    // Only a is left on the male side: the record must lose the sex gene of vieux along with his
    // place in the list.
    EXPECT_EQ(gr.stat_genes.compte(0, 1), 1);
    gr.statistiques(0);
    EXPECT_EQ(contexte_de_test().compteurs.nb_morts, 2); // each death counted once
}

TEST_F(Groupe_, DistancesOfATallyCountTheDeadAfterAMemberNotThoseBefore)
{
    // As the walk removes the dead: a member's distances run over the list as
    // it then stands.
    GenesDeTest g(social(2, {{"aff_distance", 1}}));
    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1});
    Individu* x = individu({.male = 1, .age = 100, .age_limite = 100});
    Individu* b = individu({.male = 0});
    Individu* y = individu({.male = 0, .age = 100, .age_limite = 100});
    Individu* c = individu({.male = 0});
    // The two-bit values are 00, 11, 01, 11, 11, and a distance is the share of temoin bits that
    // differ. Sex does not enter: a and b are of different sex and still 0.5 apart. The first pair
    // is spelled out so that the element type of the braced list can be deduced.
    for (auto [i, v] : {std::pair{a, 0}, {x, 3}, {b, 1}, {y, 3}, {c, 3}})
        fixe_gene(*i, GENE_TEMOIN, v);
    remplit(gr, {a, x, b, y, c});
    const int morts = contexte_de_test().compteurs.nb_morts;
    // Argument 1 asks for the distances. Each sum is divided by the length of the list at that
    // moment less one, hence 4 for a, 3 once x is gone and 2 once y is gone.
    gr.statistiques(1);
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{a, b, c}));
    EXPECT_EQ(contexte_de_test().compteurs.nb_morts, morts + 2);
    EXPECT_FLOAT_EQ(a->distance_moyenne, 0.875f); // a, x, b, y, c: (1 + 0.5 + 1 + 1) / 4
    EXPECT_FLOAT_EQ(b->distance_moyenne, 0.5f);   // a, b, y, c: (0.5 + 0.5 + 0.5) / 3
    EXPECT_FLOAT_EQ(c->distance_moyenne, 0.75f);  // a, b, c: (1 + 0.5) / 2
    EXPECT_TRUE(gr.stat_genes == genes_recomptes(gr));
}

// retire_morts brings the list, the male count, the gene record and the death counter up to date,
// but not the figures of the last tally. A new tally over a and c would give a maximum of 30 and a
// mean of 20, against the 50 and 30 that stay.
TEST_F(Groupe_, RemovingTheDeadAloneLeavesTheFiguresAsTheyWere)
{
    GenesDeTest g(social());
    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1, .score = 10});
    Individu* b = individu({.male = 1, .score = 50});
    Individu* c = individu({.male = 0, .score = 30});
    fixe_gene(*b, GENE_TEMOIN, 3);
    remplit(gr, {a, b, c});
    gr.statistiques(0);
    const float moyenne = gr.sc_moy;
    const int morts = contexte_de_test().compteurs.nb_morts;
    // Reaching the limit is enough to die; the age need not exceed it.
    b->age = b->age_limite;
    gr.retire_morts();
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{a, c}));
    EXPECT_EQ(gr.nb_males, 1);
    EXPECT_EQ(contexte_de_test().compteurs.nb_morts, morts + 1);
    EXPECT_EQ(gr.score_max, 50);
    EXPECT_FLOAT_EQ(gr.sc_moy, moyenne);
    EXPECT_TRUE(gr.stat_genes == genes_recomptes(gr));
}

TEST_F(Groupe_, MeanGeneticDistances)
{
    GenesDeTest g(social(2, {{"aff_distance", 1}}));
    // A lone member is the edge case of the division by the group size less one, which would be a
    // division by 0.
    Groupe seul(ctx(), -1);
    Individu* s = individu({.male = 1});
    remplit(seul, {s});
    seul.statistiques(1);
    EXPECT_EQ(s->distance_moyenne, 0.0f); // only the distance to itself, not divided
    EXPECT_EQ(seul.distance_moy, 0.0f);

    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1});
    Individu* b = individu({.male = 1});
    Individu* c = individu({.male = 0});
    fixe_gene(*a, GENE_TEMOIN, 0); // 00
    fixe_gene(*b, GENE_TEMOIN, 1); // 01
    fixe_gene(*c, GENE_TEMOIN, 3); // 11
    remplit(gr, {a, b, c});
    gr.statistiques(1);
    EXPECT_FLOAT_EQ(a->distance_moyenne, 0.75f); // (0.5 + 1) / 2
    EXPECT_FLOAT_EQ(b->distance_moyenne, 0.5f);
    EXPECT_FLOAT_EQ(c->distance_moyenne, 0.75f);
    // The group figure is the mean of the members' own means: (0.75 + 0.5 + 0.75) / 3.
    EXPECT_NEAR(gr.distance_moy, 2.0f / 3.0f, 1e-6);
    // Without distances the last values stay and still make the mean.
    fixe_gene(*c, GENE_TEMOIN, 0);
    // Argument 0 skips the distances. Recomputed, c would be 0 from a and 0.5 from b, a mean of
    // 0.25 instead of the 0.75 it keeps.
    gr.statistiques(0);
    EXPECT_FLOAT_EQ(c->distance_moyenne, 0.75f);
    EXPECT_NEAR(gr.distance_moy, 2.0f / 3.0f, 1e-6);
}

// Ranks count down from the four members present on entry, and the dead one uses none up: the
// survivors get 4, 3 and 2, and nobody gets 1. A count taken after the death would give 3, 2 and
// 1.
TEST_F(Groupe_, OptimiserRanksFollowTheListFromTheCountOnEntry)
{
    GenesDeTest g;
    Groupe gr(ctx(), -1);
    std::vector<Individu*> v = scores(gr, {3, 1, 2, 5});
    v[0]->age = v[0]->age_limite; // dies in the tally
    gr.statistiques(0);
    EXPECT_EQ(gr.nombre, 3);
    EXPECT_EQ(v[1]->rang, 4);
    EXPECT_EQ(v[2]->rang, 3);
    EXPECT_EQ(v[3]->rang, 2);
}

// A sort puts the lowest scores in front and the best at the back, and ranks count from the back,
// so rank 1 is the last entry. In the first case 0, 5, 10, 10 get ranks 4, 3, 2, 1. Scores fall
// into buckets by score * 128 / maximum: in the second case, with a maximum of 8, the 4 goes to
// bucket 64 while -3 gives -48 and lies outside.
TEST_F(Groupe_, SortByRankingScore)
{
    struct Cas {
        std::vector<int> scores;
        std::vector<int> ordre; // initial positions, front to back
        std::vector<int> rangs; // by initial position
    } cas[] = {
        // The two 10s keep their order; the first-listed gets rank 2.
        {{5, 10, 10, 0}, {3, 0, 1, 2}, {3, 2, 1, 4}},
        // Negative scores below bucket 0 go last, in their order, ranked first.
        {{4, -3, 8, -1}, {0, 2, 1, 3}, {4, 2, 3, 1}},
        // -1 * 128 / 200 truncates to bucket 0.
        {{200, -1}, {1, 0}, {1, 2}},
        // score_max 0 or less: nothing moves, no rank changes.
        {{0, 0, 0}, {0, 1, 2}, {7, 7, 7}},
        {{-5, -2}, {0, 1}, {7, 7}},
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social());
        Groupe gr(ctx(), -1);
        std::vector<Individu*> v = scores(gr, c.scores, 1);
        // No group here has seven members, so a 7 that survives shows that the sort left the ranks
        // alone.
        for (Individu* i : v)
            i->rang = 7;
        gr.trie(2);
        std::vector<Individu*> attendu;
        // Turns the initial positions into members, so that the comparison is on identity; equal
        // scores such as the two 10s would otherwise look interchangeable.
        for (int k : c.ordre)
            attendu.push_back(v[k]);
        EXPECT_EQ(membres(gr), attendu) << ::testing::PrintToString(c.scores);
        EXPECT_EQ(rangs(v), c.rangs) << ::testing::PrintToString(c.scores);
    }
}

// Each mode touches one sex. After trie(0) the males are still in their original order 9, 5, and
// trie(1) then leaves the females as they were. Ranks are counted within each sex, so f7 and m9
// are both ranked first.
TEST_F(Groupe_, SortBySexKeepsMalesFirst)
{
    GenesDeTest g(social());
    Groupe gr(ctx(), -1);
    Individu* m9 = individu({.male = 1, .score = 9});
    Individu* m5 = individu({.male = 1, .score = 5});
    Individu* f3 = individu({.male = 0, .score = 3});
    Individu* f7 = individu({.male = 0, .score = 7});
    Individu* f1 = individu({.male = 0, .score = 1});
    remplit(gr, {m9, m5, f3, f7, f1});
    gr.trie(0);
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{m9, m5, f1, f3, f7}));
    EXPECT_EQ(rangs({f7, f3, f1}), (std::vector<int>{1, 2, 3}));
    gr.trie(1);
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{m5, m9, f1, f3, f7}));
    EXPECT_EQ(rangs({m9, m5}), (std::vector<int>{1, 2}));
    EXPECT_EQ(gr.nb_males, 2);
}

// On success choisit_conjoint returns 1 and leaves the mate as the current member, which the
// caller reads with membre(). Draws are made out of the three males, never over the females behind
// them, so the males must stand first in the list.
TEST_F(Groupe_, MateChoiceDrawsAmongTheFirstMales)
{
    GenesDeTest g(social(2, {{"age_reproduction", 2}}));
    Groupe gr(ctx(), -1);
    Individu* m0 = individu({.male = 1, .age = 5, .quota = 0}); // no child left this year
    Individu* m1 = individu({.male = 1, .age = 5, .quota = 1});
    Individu* m2 = individu({.male = 1, .age = 5, .quota = 1});
    Individu* f = individu({.male = 0, .age = 5, .quota = 1});
    remplit(gr, {m0, m1, m2, f});
    {
        // The first draw hits m0, whose quota is 0, and the second hits m2, who is accepted. The
        // mate is found by the normal choice, so no mark is displayed.
        ScriptTirages s(ctx().tirages, {tirage_pour(0, 3), tirage_pour(2, 3)});
        Marque marque;
        EXPECT_EQ(gr.choisit_conjoint(f), 1);
        EXPECT_EQ(gr.membre(), m2);
        EXPECT_EQ(s.restants(), 0);
        EXPECT_FALSE(marque.ecrite());
    }
    {
        // The 20th draw is made but not looked at; the fallback takes the next.
        ScriptTirages s(ctx().tirages);
        // Nineteen draws land on m0 and fail. The next two both point at m1, so restants()
        // reaching 0 is what shows that the first of them was spent without effect.
        for (int k = 0; k < 19; ++k)
            s.ajoute(tirage_pour(0, 3));
        s.ajoute(tirage_pour(1, 3));
        s.ajoute(tirage_pour(1, 3));
        Marque marque;
        EXPECT_EQ(gr.choisit_conjoint(f), 1);
        EXPECT_EQ(gr.membre(), m1);
        EXPECT_EQ(s.restants(), 0);
        EXPECT_TRUE(marque.ecrite());
    }
    {
        // Nobody able to reproduce: "!" and 70 draws in all.
        m1->quota = 0;
        // An age of 1 is below age_reproduction, so m2 is ruled out by age and the two others by
        // quota. The 70 draws are the 20 of the normal choice followed by 50 of the fallback.
        m2->age = 1;
        Marque marque;
        const long long avant = ctx().tirages.nombre();
        EXPECT_EQ(gr.choisit_conjoint(f), 0);
        EXPECT_EQ(ctx().tirages.nombre() - avant, 70);
        EXPECT_TRUE(marque.ecrite());
    }
    Groupe femelles(ctx(), -1);
    Individu* q = individu({.male = 0});
    remplit(femelles, {individu({.male = 0}), q});
    // A group without males is turned down before a number is drawn, so the random sequence of the
    // run stays where it was.
    const long long avant = ctx().tirages.nombre();
    EXPECT_EQ(femelles.choisit_conjoint(q), 0);
    EXPECT_EQ(ctx().tirages.nombre(), avant);
}

// The male has the age and the quota, so the female's preference alone rules him out. The twenty
// normal draws all fail, and the first fallback draw accepts him: 21 draws and one mark.
TEST_F(Groupe_, FallbackMateChoiceIgnoresPreferences)
{
    GenesDeTest g({{"simulation", 2}, {"scenario", 5}, {"surface_gene", 2}, {"locus1", 1}, {"locus2", 10}, {"locus3", 11}});
    Groupe gr(ctx(), -1);
    Individu* m = individu({.male = 1, .age = 5, .quota = 1});
    Individu* f = individu({.male = 0, .age = 5, .quota = 1});
    fixe_gene(*m, GENE_BARBE_VERTE, 0);
    fixe_gene(*m, GENE_PREF_BARBE_VERTE, 0);
    fixe_gene(*f, GENE_PREF_BARBE_VERTE, 3);
    remplit(gr, {m, f});
    Marque marque;
    const long long avant = ctx().tirages.nombre();
    EXPECT_EQ(gr.choisit_conjoint(f), 1);
    EXPECT_EQ(ctx().tirages.nombre() - avant, 21);
    EXPECT_TRUE(marque.ecrite());
}

// With no crossing point and no mutation, the child is a plain copy of the parent it starts from,
// which makes the result depend on a single draw: 32767 starts from p1, 0 from p2.
TEST_F(Groupe_, NewbornIsACrossoverOfItsParentsPutFirst)
{
    GenesDeTest g(social(2, {{"nb_pts_cross", 0}, {"taux_mutation", 0}}));
    Groupe gr(ctx(), -1);
    Individu* p1 = individu({.male = 1});
    Individu* p2 = individu({.male = 0});
    fixe_bits(*p1, "11011");
    fixe_bits(*p2, "00100");
    remplit(gr, {p1, p2});
    // The newborn's own draws (5 bits, efficacite, noise, coalition, score,
    // vitality), then the starting parent and the extra-flip draw.
    for (int depart : {32767, 0}) {
        // A newborn draws no age, hence ten values before the parent is chosen. Its own bits are
        // drawn low, so neither expected genome can come from them.
        ScriptTirages s(ctx().tirages, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, depart, 32767});
        gr.naissance(p1, p2);
        EXPECT_EQ(s.restants(), 0);
        Individu* enfant = membres(gr).front();
        EXPECT_EQ(enfant->age, 1);
        // The count already includes the child, so it enters with the last rank of the group.
        EXPECT_EQ(enfant->rang, gr.nombre);
        EXPECT_EQ(bits_de(*enfant), depart ? "11011" : "00100");
        EXPECT_EQ(enfant->est_male(ctx().p, ctx().genes), depart ? 1 : 0); // loci decoded again
    }
}

// The members stand from worst to best, so v[9] has rank 1 and v[7] rank 3. v[7] and v[8] have the
// first child, which uses up v[7]; v[8] and v[9] have the second, which uses up v[8]. With all
// scores at 0 the pairing must be the same, since the quotas follow the rank.
TEST_F(Groupe_, OptimiserReproductionPairsByQuota)
{
    for (bool tous_nuls : {false, true}) {
        GenesDeTest g({{"nombre_max_enfant", 300}, {"nb_pts_cross", 0}, {"taux_mutation", 0}});
        Groupe gr(ctx(), -1);
        // Member k holds k ones, so it scores k (or 0 when every score is 0).
        std::vector<Individu*> v;
        std::vector<std::string> genomes;
        for (int k = 1; k <= 10; ++k) {
            // A score of -10 marks a member not yet evaluated, so the bit count set just below is
            // what the tally reads.
            Individu* i = individu({.score = -10});
            const int uns = tous_nuls ? 0 : k;
            fixe_bits(*i, std::string(uns, '1') + std::string(100 - uns, '0'));
            v.push_back(i);
            genomes.push_back(bits_de(*i));
        }
        remplit(gr, v);
        gr.reproduction();
        // Quotas 2, 2, 1 for the three best: the third pairs with the second,
        // the second with the best, and the best finds nobody left.
        ASSERT_EQ(gr.nombre, 12) << tous_nuls;
        std::vector<Individu*> apres = membres(gr);
        EXPECT_EQ(apres[0]->age, 1);
        EXPECT_EQ(apres[1]->age, 1);
        auto parmi = [&](Individu* enfant, int a, int b) {
            std::string s = bits_de(*enfant);
            return s == genomes[a] || s == genomes[b];
        };
        // Newborns go to the front, so the later child is the first in the list.
        EXPECT_TRUE(parmi(apres[1], 7, 8)); // first child
        EXPECT_TRUE(parmi(apres[0], 8, 9));
        int restants = 0;
        // The sum covers the two newborns as well, so a total of 1 also shows that they have no
        // quota of their own this year.
        for (Individu* i : apres)
            restants += i->quota;
        EXPECT_EQ(restants, 1);
        EXPECT_EQ(v[9]->quota, 1);
        if (!tous_nuls) {
            EXPECT_GE(apres[0]->score, 9); // the newborn was evaluated
        }
    }
}

// A child takes one from the quota of each parent: m goes from 3 to 2 and f from 1 to 0, so f is
// mated once. jeune has a quota of 2 but is below age_reproduction.
TEST_F(Groupe_, SocialReproductionWalksTheFemales)
{
    GenesDeTest g(social(2, {{"age_reproduction", 2}, {"nombre_max_enfant", 300}, {"male_esp_enfant", 300}}));
    Groupe gr(ctx(), -1);
    Individu* m = individu({.male = 1, .age = 5, .score = 5});
    Individu* jeune = individu({.male = 0, .age = 0, .score = 5});
    Individu* f = individu({.male = 0, .age = 5, .score = 10});
    remplit(gr, {m, jeune, f});
    // Quotas in list order after the sorts: 3, 2 and 1 children.
    ScriptTirages s(ctx().tirages, {32767, tirage_pour(200, 301), tirage_pour(100, 301)});
    gr.reproduction();
    std::vector<Individu*> apres = membres(gr);
    ASSERT_EQ(apres.size(), 4u);
    EXPECT_EQ(apres[0]->age, 1);
    EXPECT_EQ((std::vector<Individu*>{apres[1], apres[2], apres[3]}), (std::vector<Individu*>{m, jeune, f}));
    EXPECT_EQ(m->quota, 2);
    EXPECT_EQ(f->quota, 0);
    EXPECT_EQ(jeune->quota, 2); // too young: never walked
}

// The group bonus is parametre2 times the mean of the favorable gene over its maximum of 3: values
// 3 and 1 have a mean of 2, and 7 * 2 / 3 gives 4. parametre1 is 0 to keep each member's own bonus
// for the same gene out of the result.
TEST_F(Groupe_, FavourableGeneBonusOfScenario6)
{
    struct Cas {
        std::vector<int> favorables;
        int bonus;
    } cas[] = {{{3, 3}, 7}, {{3, 1}, 4}}; // 7 * mean / max, truncated
    for (const Cas& c : cas) {
        GenesDeTest g(social(6, {{"parametre1", 0}, {"parametre2", 7}}));
        Groupe gr(ctx(), -1);
        std::vector<Individu*> v;
        for (int f : c.favorables) {
            v.push_back(individu({.male = 1, .vitalite = 50}));
            fixe_gene(*v.back(), GENE_FAVORABLE, f);
        }
        remplit(gr, v);
        gr.statistiques(0);
        // Non-zero values, so that the zeros checked below prove that ageing clears the exchange
        // totals for the new year.
        gr.gain_emetteur = gr.gain_recepteur = gr.nb_echanges = 5;
        gr.vieillissement();
        for (Individu* i : v) {
            EXPECT_EQ(i->vitalite(), 50 + c.bonus);
            EXPECT_EQ(i->age, 2);
        }
        EXPECT_EQ(gr.gain_emetteur, 0);
        EXPECT_EQ(gr.gain_recepteur, 0);
        EXPECT_EQ(gr.nb_echanges, 0);
    }
    // A one-bit gene counted as ones has a maximum of 0: no bonus.
    GenesDeTest g({{"simulation", 2}, {"scenario", 6}, {"surface_gene", 1}, {"interpgen", 1}, {"locus1", 1}, {"locus2", 3}, {"parametre1", 5}, {"parametre2", 7}});
    Groupe gr(ctx(), -1);
    Individu* i = individu({.male = 1, .vitalite = 50});
    // Bit 0 makes a male and bit 1 sets the favorable gene, so a plain division by the maximum
    // would be 1 / 0. Both parameters are non-zero, so either bonus would show in the vitality.
    fixe_bits(*i, "11");
    remplit(gr, {i});
    gr.statistiques(0);
    gr.vieillissement();
    EXPECT_EQ(i->vitalite(), 50);
}

// accident returns 1 when the member struck dies and 0 otherwise, also for an empty group. b falls
// from 20 to -10 and is removed and counted; a falls from 50 to 20 and stays.
TEST_F(Groupe_, AccidentStrikesMemberR)
{
    GenesDeTest g(social(2, {{"accident", -30}}));
    Groupe vide(ctx(), -1);
    EXPECT_EQ(vide.accident(0), 0);
    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1, .vitalite = 50});
    Individu* b = individu({.male = 1, .vitalite = 20});
    Individu* c = individu({.male = 0, .vitalite = 50});
    remplit(gr, {a, b, c});
    EXPECT_EQ(gr.accident(1), 1);
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{a, c}));
    EXPECT_EQ(gr.nb_males, 1);
    EXPECT_EQ(contexte_de_test().compteurs.nb_morts, 1);
    EXPECT_EQ(gr.accident(0), 0);
    EXPECT_EQ(a->vitalite(), 20);
}

TEST_F(Groupe_, OptimiserRecordWithGeneticSharing)
{
    // Ranking scores 50 * 3.75 and 100 * 3.75: the check at the end of the
    // record compares ranking scores, so this valid year goes through.
    GenesDeTest g({{"partage_genetique", 1}, {"aff_distance", 1}});
    Groupe gr(ctx(), -1);
    // Both scores start unevaluated, so the tally has to count the bits: 50 for a and 100 for b,
    // who differ in half of their bits.
    Individu* a = individu({.score = -10});
    Individu* b = individu({.score = -10});
    fixe_bits(*a, std::string(50, '1') + std::string(50, '0'));
    fixe_bits(*b, std::string(100, '1'));
    remplit(gr, {b, a});
    gr.statistiques(1);
    EXPECT_EQ(gr.score_max, 375);
    // The mean is taken over the ranking scores, not the bit counts: (187.5 + 375) / 2, truncated
    // to 281. The bit counts would give 75.
    EXPECT_EQ(static_cast<int>(gr.sc_moy), 281);
    EXPECT_EQ(static_cast<int>(gr.distance_moy * 100), 50);
    ResumeAnnee r;
    // Set to -1 so that the zeros below must have been written by the record.
    r.bosses = r.demi_tours = -1;
    gr.bilan_optimiseur(r);
    EXPECT_EQ(r.bosses, 0); // the bit count has no maze counts
    EXPECT_EQ(r.demi_tours, 0);
    // The group was filled with b in front, so this order shows that the record also sorts the
    // list.
    EXPECT_EQ(membres(gr), (std::vector<Individu*>{a, b})); // best last
}
