// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/individu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "genetics/genes.h"
#include "genetics/table_genes.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

namespace {

// "sexe" bit 0, then two-bit genes: emetteur1 1-2, emetteur2 3-4,
// recepteur1 5-6, recepteur2 7-8, coalition 9-10, favorable 11-12 (L = 13).
Cles social(int scenario, const Cles& autres = {})
{
    // Genes lie in the genome in the order of the locus keys, not of their numbers: gene 3 comes
    // last because locus7 names it. The sex gene takes one bit whatever surface_gene says, hence 1
    // + 6 * 2 = 13.
    Cles c = {{"simulation", 2}, {"scenario", scenario}, {"surface_gene", 2}, {"locus1", 1}, {"locus2", 12}, {"locus3", 13}, {"locus4", 14}, {"locus5", 15}, {"locus6", 18}, {"locus7", 3}};
    c.insert(c.end(), autres.begin(), autres.end());
    return c;
}

// One fair-bit draw per character: '1' draws 32767, '0' draws 16383.
void script_bits(ScriptTirages& s, const std::string& bits)
{
    // 16383 is the highest draw in the lower half of 0 to 32767, so the zeros also check the limit
    // between the two halves.
    for (char c : bits)
        s.ajoute(c == '1' ? 32767 : 16383);
}

} // namespace

using Individu_ = TestDansDossier;

// Seeded runs depend on this order: the bits, efficacite, the noise of the age limit, the age, the
// coalition, the score, the vitality. Adding, dropping or swapping a draw changes each value after
// it. The age must follow the noise because it is drawn below the individual's own limit: 40 * 105
// / 100 = 42.
TEST_F(Individu_, ScenarioModeConstructionDrawsInOrder)
{
    GenesDeTest g(social(3, {{"age_max", 40}, {"niveau_bruit", 10}, {"vitalite_max", 100}}));
    ScriptTirages s(ctx().tirages);
    script_bits(s, "1010011000010");
    for (int v : {tirage_pour(37, 100),    // efficacite
                  tirage_pour(15, 20),     // noise of age_max: +5 %, so 42
                  tirage_pour(17, 42),     // age, below its own limit
                  tirage_pour(1234, 9999), // coalition
                  tirage_pour(56, 100),    // score
                  tirage_pour(71, 100)})   // vitality
        s.ajoute(v);
    Individu i(ctx(), 0);
    // No scripted draw may be left over: a constructor that drew fewer numbers could otherwise
    // still match some of the fields.
    EXPECT_EQ(s.restants(), 0);
    EXPECT_EQ(bits_de(i), "1010011000010");
    EXPECT_EQ(i.efficacite, 37);
    EXPECT_EQ(i.age_limite, 42);
    EXPECT_EQ(i.age, 17);
    EXPECT_EQ(i.id_coalition, 1234);
    EXPECT_EQ(i.score, 56);
    EXPECT_EQ(i.vitalite(), 71);
    EXPECT_EQ(i.meilleur_recu, 0);
    EXPECT_EQ(i.quota, 0);
    EXPECT_EQ(i.rang, 0);
    // The loci are decoded: bit 0 makes a male, bits 1-2 ("01") are
    // emetteur1, bits 5-6 ("11") recepteur1.
    EXPECT_EQ(i.est_male(ctx().p, ctx().genes), 1);
    EXPECT_EQ(valeur_gene(i.genome, GENE_EMETTEUR1, ctx().genes), 1);
    EXPECT_EQ(valeur_gene(i.genome, GENE_RECEPTEUR1, ctx().genes), 3);
}

// This mode draws neither a coalition nor a score, so a founder takes 104 draws: 100 bits,
// efficacite, noise, age and vitality. The score stays at -10 until score_courant evaluates the
// genome and keeps the result.
TEST_F(Individu_, OptimisationModeConstructionAndAgeOfNewborns)
{
    GenesDeTest g({{"age_max", 10}, {"niveau_bruit", 0}}); // bit count, L = 100
    const std::string bits = std::string(37, '1') + std::string(63, '0');
    {
        ScriptTirages s(ctx().tirages);
        script_bits(s, bits);
        for (int v : {tirage_pour(12, 100), 0 /* noise of amplitude 0: still one draw */, 32767,
                      tirage_pour(40, 100)})
            s.ajoute(v);
        Individu i(ctx(), 0);
        EXPECT_EQ(s.restants(), 0);
        EXPECT_EQ(i.efficacite, 12);
        EXPECT_EQ(i.age_limite, 10); // no noise: exactly age_max
        EXPECT_EQ(i.age, 9);         // the top draw stays below the limit
        EXPECT_EQ(i.vitalite(), 40);
        EXPECT_EQ(i.score, -10);
        EXPECT_EQ(i.score_courant(ctx()), 37);
        // Evaluated once: later changes of the bits do not count.
        fixe_bits(i, "0000000000");
        EXPECT_EQ(i.score_courant(ctx()), 37);
        // The configuration declares no sex gene, and est_male answers 1 here without one. In a
        // social run the same call is fatal.
        EXPECT_EQ(i.est_male(ctx().p, ctx().genes), 1);
    }
    // A newborn is one year old and draws no age.
    long long avant = ctx().tirages.nombre();
    Individu nouveau(ctx(), 1);
    EXPECT_EQ(nouveau.age, 1);
    EXPECT_EQ(ctx().tirages.nombre() - avant, 100 + 3);
}

// Mode 1 replaces the value, mode -1 adds without the cap, and other modes add and cap at
// vitalite_max. There is no floor, so the vitality can go below 0 and the death test has to deal
// with it.
TEST_F(Individu_, VitalityModes)
{
    GenesDeTest g({{"vitalite_max", 100}});
    struct Cas {
        int depart, montant;
        short mode;
        int attendu;
    } cas[] = {
        {50, 150, 1, 100}, // set, capped
        {50, -30, 1, -30}, // no lower bound
        {90, 20, 0, 100},  // add, capped
        {10, -50, 0, -40},
        {90, 20, -1, 110}, // mode -1 may exceed vitalite_max
        {90, 20, 5, 100},  // any other mode adds and caps
    };
    for (const Cas& c : cas) {
        Individu i(ctx(), 0);
        // Mode 1 discards the vitality the constructor drew, so the case starts from a known
        // value.
        i.ajoute_vitalite(c.depart, 1, ctx().p);
        EXPECT_EQ(i.ajoute_vitalite(c.montant, c.mode, ctx().p), c.attendu) << c.depart << " " << c.montant << " " << c.mode;
        EXPECT_EQ(i.vitalite(), c.attendu);
    }
    Individu i(ctx(), 0);
    // Scores and receipts follow the same convention: 1 sets the value, 0 adds to it, and the new
    // total is returned.
    EXPECT_EQ(i.ajoute_score(7, 1), 7);
    EXPECT_EQ(i.ajoute_score(5, 0), 12);
    EXPECT_EQ(i.recu(9, 1), 9);
    EXPECT_EQ(i.recu(3, 0), 12);
}

// Either condition kills alone: an age at or above the limit, or a vitality below vitalite_min; a
// vitality of exactly 5 survives.
TEST_F(Individu_, DeathTestCountsEachDeathOnce)
{
    GenesDeTest g({{"vitalite_min", 5}, {"vitalite_max", 100}});
    struct Cas {
        int age, vitalite, meurt;
    } cas[] = {
        {10, 100, 1}, // age equal to its limit, full vitality
        {11, 100, 1},
        {9, 4, 1}, // one below vitalite_min, young
        {0, 4, 1},
        {9, 5, 0},
    };
    int morts = 0;
    for (const Cas& c : cas) {
        Individu i(ctx(), 0);
        i.age_limite = 10;
        i.age = c.age;
        i.ajoute_vitalite(c.vitalite, 1, ctx().p);
        // meurt is more than a question: when it answers 1 it also raises nb_morts in the shared
        // context. Asking twice about the same individual would count the death twice, so a caller
        // should ask once and act on the answer.
        EXPECT_EQ(i.meurt(ctx()), c.meurt) << c.age << " " << c.vitalite;
        morts += c.meurt;
        EXPECT_EQ(contexte_de_test().compteurs.nb_morts, morts);
    }
}

// nombre_max_enfant is in hundredths of a child, so 300 gives the factor 3. Rank 1 gets 2.85, cut
// to 2, and rank 3 gets 1.76, cut to 1. From rank 6 on the cosine is negative, down to -3 at rank
// 10, and the quota is held at 0.
TEST_F(Individu_, OptimisationQuotaFollowsRankAndIgnoresTheMeanScore)
{
    GenesDeTest g({{"nombre_max_enfant", 300}});
    Individu i(ctx(), 0);
    const long long avant = ctx().tirages.nombre();
    // A group mean of 0 (every member scoring 0) is a valid year.
    for (float moyenne : {0.0f, 55.5f}) {
        std::vector<int> quotas;
        for (int rang = 1; rang <= 10; ++rang) {
            i.rang = rang;
            i.planifie_enfants(10, moyenne, ctx());
            quotas.push_back(i.quota);
        }
        // cos(3.14 * rang / 10) * 3, truncated; rang 5 is just above 0.
        EXPECT_EQ(quotas, (std::vector<int>{2, 2, 1, 0, 0, 0, 0, 0, 0, 0}));
    }
    // The twenty quotas planned above drew nothing: in this mode they depend on the rank alone.
    EXPECT_EQ(ctx().tirages.nombre(), avant);
    // The group size divides the rank, so a size of 0 has to stop the run.
    EXPECT_FATAL(i.planifie_enfants(0, 10.0f, ctx()), "8569874390");
}

// A first draw gives x from 0 to the rate of the sex. From 100 up, x / 100 whole children are
// granted and the rest is dropped without another draw; below 100, a second draw out of 100 grants
// one child if it is less than x. A rate of 0 still takes both draws.
TEST_F(Individu_, SocialQuotaDrawsFromTheRateOfItsSex)
{
    struct Cas {
        int scenario, male, p7, score;
        float moyenne;
        std::vector<int> script;
        int quota, tirages;
    } cas[] = {
        // Rate 250 for males: the top draw gives x = 250, two whole children.
        {3, 1, -1, 0, 0, {32767}, 2, 1},
        // x = 50: a second draw decides one child, below 50 of 100.
        {3, 1, -1, 0, 0, {tirage_pour(50, 251), tirage_pour(49, 100)}, 1, 2},
        {3, 1, -1, 0, 0, {tirage_pour(50, 251), tirage_pour(50, 100)}, 0, 2},
        // Rate 0 for females: never a child, even with the top draws.
        {3, 0, -1, 0, 0, {32767, 32767}, 0, 2},
        // Scenario 4: k = 20 * 50 / 10 * 0.1 = 10 more children at most.
        {4, 1, 20, 50, 10.0f, {32767, tirage_pour(7, 10)}, 9, 2},
        {4, 1, 20, 50, 0.0f, {32767}, 2, 1},
        {4, 1, 0, 50, 10.0f, {32767}, 2, 1},
    };
    for (const Cas& c : cas) {
        Cles cles = social(c.scenario, {{"male_esp_enfant", 250}, {"nombre_max_enfant", 0}});
        // The value -1 leaves the key out altogether, which differs from a value of 0: scenario 3
        // does without parametre7.
        if (c.p7 >= 0)
            cles.push_back({"parametre7", c.p7});
        GenesDeTest g(cles);
        Individu i(ctx(), 0);
        fixe_gene(i, GENE_SEXE, c.male);
        i.score = c.score;
        ScriptTirages s(ctx().tirages);
        for (int v : c.script)
            s.ajoute(v);
        const long long avant = ctx().tirages.nombre();
        // In scenario 4 the bonus is added to the usual quota: 2 children from x = 250 and 7 from
        // the second draw make 9. With a group mean of 0, or with parametre7 at 0, there is no
        // bonus and no second draw.
        i.planifie_enfants(5, c.moyenne, ctx());
        EXPECT_EQ(i.quota, c.quota) << c.scenario << " " << c.male << " " << c.moyenne;
        EXPECT_EQ(ctx().tirages.nombre() - avant, c.tirages);
    }
    // Scenario 4 without parametre7 must stop the run rather than plan children without the bonus.
    GenesDeTest g(social(4));
    Individu i(ctx(), 0);
    EXPECT_FATAL(i.planifie_enfants(5, 10.0f, ctx()), "3957105884");
}

// The giver pays parametre2 percent of the offer and the responder parametre4 percent of the
// answer, truncated: 25 % of 90 is 22, and 50 % of 95 is 47. Type 7 takes its slope from
// efficacite, 0.5 here, the angle from the first gene of the pair and the offset from the second,
// then scales the result to 100.
TEST_F(Individu_, OffersAndAnswersPayTheirCost)
{
    struct Cas {
        bool offre; // donne, else repond
        int type, g12, g13, g14, g15, efficacite, recu;
        int montant, cout;
    } cas[] = {
        {true, 3, 3, 0, 0, 0, 50, 0, 90, 22},   // full gene offers parametre1
        {true, 3, 1, 0, 0, 0, 50, 0, 30, 7},    // 90 * 1 / 3
        {true, 4, 2, 0, 0, 0, 50, 0, 30, 7},    // 60, then 50 % of it
        {true, 7, 1, 1, 0, 0, 50, 0, 4, 1},     // 0.5 * tan(-pi/8) + 0.25 = 0.043
        {true, 7, 2, 3, 0, 0, 50, 0, 100, 25},  // clipped at 1
        {false, 3, 0, 0, 2, 0, 50, 80, 26, 13}, // 50 % of 80, then 2/3 of it
        {false, 4, 0, 0, 2, 0, 50, 30, 20, 10},
        {false, 7, 0, 0, 1, 1, 50, 999, 4, 2}, // the amount received plays no part
        {false, 7, 0, 0, 3, 0, 50, 0, 95, 47}, // 0.5 * tan(3pi/8) - 0.25 = 0.957
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social(3, {{"parametre1", 90}, {"parametre2", 25}, {"parametre3", 50}, {"parametre4", 50}}));
        Individu i(ctx(), 0);
        fixe_gene(i, GENE_EMETTEUR1, c.g12);
        fixe_gene(i, GENE_EMETTEUR2, c.g13);
        fixe_gene(i, GENE_RECEPTEUR1, c.g14);
        fixe_gene(i, GENE_RECEPTEUR2, c.g15);
        i.efficacite = c.efficacite;
        // A fixed starting vitality, so that the cost can be read as the difference from 60 after
        // the call.
        i.ajoute_vitalite(60, 1, ctx().p);
        const long long avant = ctx().tirages.nombre();
        int montant = c.offre ? i.donne(c.type, ctx()) : i.repond(c.type, c.recu, ctx());
        EXPECT_EQ(montant, c.montant) << c.offre << " type " << c.type;
        EXPECT_EQ(i.vitalite(), 60 - c.cout) << c.offre << " type " << c.type;
        EXPECT_EQ(ctx().tirages.nombre() - avant, 1); // the noise draw, even at amplitude 0
    }
}

// An amplitude of 10 drawn out of 20 gives factors from 90 to 109 percent, so the top is never
// quite +10. The other party sees the blurred amount while the cost follows the exact one: on the
// blurred 98 and 23 it would be 24 and 11, not 22 and 13.
TEST_F(Individu_, BlurredAnswerButCostOnTheExactAmount)
{
    GenesDeTest g(social(3, {{"parametre1", 90}, {"parametre2", 25}, {"parametre3", 50}, {"parametre4", 50}, {"niveau_bruit", 10}}));
    Individu i(ctx(), 0);
    fixe_gene(i, GENE_EMETTEUR1, 3);
    fixe_gene(i, GENE_RECEPTEUR1, 2);
    i.ajoute_vitalite(60, 1, ctx().p);
    ScriptTirages s(ctx().tirages, {tirage_pour(19, 20), tirage_pour(0, 20)});
    EXPECT_EQ(i.donne(3, ctx()), 98);      // 90 * 109 / 100
    EXPECT_EQ(i.vitalite(), 60 - 22);      // cost on 90
    EXPECT_EQ(i.repond(3, 80, ctx()), 23); // 26 * 90 / 100
    EXPECT_EQ(i.vitalite(), 60 - 22 - 13);
}

// Each of these stops the run instead of falling back on a default. The answer of type 3 fails for
// want of parametre3, although type 3 itself is known.
TEST_F(Individu_, UnknownExchangeTypesAndMissingParametersAreFatal)
{
    GenesDeTest g(social(3, {{"parametre1", 90}, {"parametre2", 25}}));
    Individu i(ctx(), 0);
    EXPECT_FATAL(i.donne(5, ctx()), "4946635234");
    EXPECT_FATAL(i.repond(6, 10, ctx()), "53749669230");
    EXPECT_FATAL(i.repond(3, 10, ctx()), "3957105884"); // parametre3 missing
    // A social run that declares no sex gene: the sex cannot be made up here as it is in
    // optimisation mode, so asking for it is fatal.
    GenesDeTest sans_sexe({{"simulation", 2}, {"scenario", 3}, {"locus1", 12}});
    Individu j(ctx(), 0);
    EXPECT_FATAL(j.est_male(ctx().p, ctx().genes), "gene non declare: 1\n");
    GenesDeTest bruit_total;
    // Written straight into the parameters, past the reader, to reach the guard in the draw
    // itself.
    bruit_total->niveau_bruit = 100; // refused by the reader; the draw keeps its own guard
    EXPECT_FATAL(Individu(ctx(), 0), "amplitude de bruit");
}

TEST_F(Individu_, ZeroLocusMaximumGivesZeroRatios)
{
    // One-bit genes counted as ones have a maximum of 0; the bits are set,
    // so a plain division would read 1 / 0.
    GenesDeTest g({{"simulation", 2}, {"scenario", 7}, {"surface_gene", 1}, {"interpgen", 1}, {"locus1", 1}, {"locus2", 12}, {"locus3", 13}, {"locus4", 14}, {"locus5", 15}, {"parametre2", 50}, {"parametre4", 50}});
    Individu i(ctx(), 0);
    // One bit for the sex and one for each of the four exchange genes, all set.
    fixe_bits(i, "11111");
    i.efficacite = 80;
    i.ajoute_vitalite(60, 1, ctx().p);
    // Position 0 and offset 0: 0.8 * tan(-1.178) - 0.25 is clipped to 0.
    EXPECT_EQ(i.donne(7, ctx()), 0);
    EXPECT_EQ(i.repond(7, 10, ctx()), 0);
    // An amount of 0 costs nothing, so both exchanges leave the vitality where it was.
    EXPECT_EQ(i.vitalite(), 60);
}

// What the reset touches depends on the scenario. In all three blocks the best receipt and the
// quota return to 0; scenario 4 also draws a new score and a new coalition, scenario 7 rebuilds
// the sponsorship state, and scenario 3 changes nothing more and draws nothing.
TEST_F(Individu_, YearlyResetOfTheExchanges)
{
    {
        GenesDeTest g(social(4, {{"parametre5", 10}, {"nb_interactions", 3}}));
        Individu i(ctx(), 0);
        i.meilleur_recu = 8;
        i.quota = 3;
        // 16384 is half of the draw's range, so the score is half of 10 * 3. The order counts: the
        // score is drawn first, then the coalition.
        ScriptTirages s(ctx().tirages, {16384, tirage_pour(4321, 9999)});
        i.debut_interactions(ctx());
        EXPECT_EQ(s.restants(), 0);
        EXPECT_EQ(i.score, 15); // 10 * 16384 * 3 >> 15
        EXPECT_EQ(i.id_coalition, 4321);
        EXPECT_EQ(i.meilleur_recu, 0);
        EXPECT_EQ(i.quota, 0);
    }
    {
        GenesDeTest g(social(7, {{"parametre5", 3}, {"parametre13", 9}}));
        Individu i(ctx(), 0), patron(ctx(), 0), suiveur(ctx(), 0);
        // i sits in the middle of a chain, with a sponsor above and a disciple below. The reset
        // has to undo both links at both ends, or patron would still list i and suiveur would
        // still point to it.
        i.parrainage.prend_parrain(&patron.parrainage, 5, 5, 5);
        suiveur.parrainage.prend_parrain(&i.parrainage, 5, 5, 5);
        i.efficacite = 40;
        fixe_gene(i, GENE_COALITION, 2);
        i.score = 17;
        i.meilleur_recu = 8;
        i.quota = 3;
        const long long avant = ctx().tirages.nombre();
        i.debut_interactions(ctx());
        EXPECT_EQ(ctx().tirages.nombre(), avant);
        EXPECT_EQ(i.parrainage.apport, 120); // efficacite * parametre5
        EXPECT_EQ(i.parrainage.capacite, 6); // 9 * 2 / 3
        EXPECT_EQ(i.parrainage.parrain, nullptr);
        EXPECT_EQ(patron.parrainage.nb_disciples(), 0);
        EXPECT_EQ(i.parrainage.nb_disciples(), 0);
        EXPECT_EQ(suiveur.parrainage.parrain, nullptr);
        // Scenario 7 keeps the score, unlike scenario 4, which replaces it.
        EXPECT_EQ(i.score, 17);
        EXPECT_EQ(i.meilleur_recu, 0);
        EXPECT_EQ(i.quota, 0);
    }
    {
        GenesDeTest g(social(3));
        Individu i(ctx(), 0);
        i.id_coalition = 12;
        i.score = 17;
        i.meilleur_recu = 8;
        i.quota = 3;
        const long long avant = ctx().tirages.nombre();
        i.debut_interactions(ctx());
        EXPECT_EQ(ctx().tirages.nombre(), avant);
        EXPECT_EQ(i.id_coalition, 12);
        EXPECT_EQ(i.score, 17);
        EXPECT_EQ(i.meilleur_recu, 0);
        EXPECT_EQ(i.quota, 0);
    }
}

// Ageing adds deperissement, here usually a loss, and then an accident if the draw is below
// taux_accident: 50 - 5 - 20 = 25 at 29, but 45 at 30. Gains stop at vitalite_max, so 100 + 10
// stays 100. The gene and parametre1 are set in all four cases, yet the bonus appears in scenario
// 6 alone: 50 - 5 + 6 = 51.
TEST_F(Individu_, AgeingWithDeclineAccidentsAndTheFavourableGene)
{
    struct Cas {
        int scenario, deperissement, vitalite, tirage, attendu;
    } cas[] = {
        {3, -5, 50, tirage_pour(29, 100), 25}, // accident: below taux_accident 30
        {3, -5, 50, tirage_pour(30, 100), 45},
        {3, 10, 100, tirage_pour(30, 100), 100}, // capped
        {6, -5, 50, tirage_pour(30, 100), 51},   // + 9 * 2 / 3 from the favourable gene
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social(c.scenario, {{"deperissement", c.deperissement}, {"taux_accident", 30}, {"accident", -20}, {"parametre1", 9}}));
        Individu i(ctx(), 0);
        fixe_gene(i, GENE_FAVORABLE, 2);
        i.age = 4;
        i.ajoute_vitalite(c.vitalite, 1, ctx().p);
        ScriptTirages s(ctx().tirages, {c.tirage});
        const long long avant = ctx().tirages.nombre();
        i.vieillit(ctx());
        EXPECT_EQ(i.age, 5);
        EXPECT_EQ(i.vitalite(), c.attendu) << c.scenario << " " << c.deperissement;
        // One draw is used whether or not the accident happens, so the sequence does not depend on
        // the outcome.
        EXPECT_EQ(ctx().tirages.nombre() - avant, 1);
    }
}

// Both conditions must hold: the age has reached age_reproduction, the limit included, and at
// least one child is left in the quota. Sex plays no part in this check.
TEST_F(Individu_, ReproductionNeedsAgeAndQuota)
{
    GenesDeTest g(social(3, {{"age_reproduction", 3}}));
    Individu i(ctx(), 0);
    struct Cas {
        int age, quota, peut;
    } cas[] = {{3, 1, 1}, {2, 1, 0}, {3, 0, 0}, {9, 4, 1}};
    for (const Cas& c : cas) {
        i.age = c.age;
        i.quota = c.quota;
        EXPECT_EQ(i.peut_procreer(ctx().p), c.peut) << c.age << " " << c.quota;
    }
    fixe_gene(i, GENE_SEXE, 0);
    EXPECT_EQ(i.est_male(ctx().p, ctx().genes), 0);
}
