// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "genetics/table_genes.h"
#include "model/groupe.h"
#include "model/scenario.h"
#include "base/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/echanges_test.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

using namespace tessara::noyau;

namespace {

// Checks how a group's members find exchange partners and what rounds of exchanges leave behind,
// largely by counting random draws and by scripting their values. Each test sets its parameters
// through GenesDeTest first, then builds a Groupe from ctx() and fills it with known individuals.
// A script holds raw draws that the partner search consumes in order, so a draw too many or too
// few shows in tirages.nombre(). Partners can be found by moving the group's cursor or by reading
// arrays by rank, and both ways must give the same partner for the same draws.
void ajoute(ScriptTirages& s, const std::vector<int>& v)
{
    for (int x : v)
        s.ajoute(x);
}

// Zero or a negative count gives an empty script. Repeating {X, refus} 30 times gives 60 draws,
// which is 30 refused candidates.
std::vector<int> repete(const std::vector<int>& motif, int fois)
{
    std::vector<int> v;
    for (int k = 0; k < fois; ++k)
        v.insert(v.end(), motif.begin(), motif.end());
    return v;
}

// The left operand is taken by value so that a chain of temporaries can be extended and returned
// without touching a named script.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

using Interactions_ = TestDansDossier;

// For types 3 and 4 the search draws up to 30 candidates; if the 30th is the seeker itself, it
// goes on for up to 10 more. Type 7 stops at 30. Each case fixes the partner and the exact number
// of draws, since one extra draw would shift everything drawn afterwards.
TEST_F(Interactions_, PartnerChoiceDraws)
{
    GenesDeTest g(cles_echanges(3, {{"parametre10", 300}}));
    Groupe gr(ctx(), -1);
    Individu* p = individu({.male = 1, .id_coalition = 1});
    Individu* x = individu({.male = 1, .id_coalition = 2});
    Individu* y = individu({.male = 0, .id_coalition = 3});
    remplit(gr, {p, x, y});
    // P, X and Y are the raw draws that select ranks 0, 1 and 2 among three members, in the order
    // given to remplit.
    const int P = tirage_pour(0, 3), X = tirage_pour(1, 3), Y = tirage_pour(2, 3);
    // The two values stand on either side of parametre10: with 300 per mille, a draw of 299
    // accepts a partner from another coalition and 300 refuses it.
    const int hors_coalition = tirage_pour(299, 1000), refus = tirage_pour(300, 1000);
    struct Cas {
        int type, id_y;
        std::vector<int> script;
        int resultat;
        Individu* choisi;
    } cas[] = {
        // Drawing oneself costs nothing more; any other draw costs a per-mille draw.
        {3, 3, {P, X, refus, Y, hors_coalition}, 1, y},
        {4, 1, {Y, tirage_pour(999, 1000)}, 1, y}, // same coalition: accepted anyway
        {7, 3, {P, X}, 1, x},                      // no coalition test
        // 30 refusals: the last drawn member is taken when it is not oneself.
        {3, 3, repete({X, refus}, 30), 1, x},
        {3, 3, repete({X, refus}, 29) + std::vector<int>{P, P, P, X}, 1, x},
        // ... otherwise 10 more draws, the 10th not looked at.
        {3, 3, repete({X, refus}, 29) + repete({P}, 10) + std::vector<int>{X}, 0, nullptr},
        {7, 3, repete({P}, 30), 0, nullptr},
    };
    // Ranks are turned back into members through this copy, where p has rank 0, which is the rank
    // passed to choisit_par_rang below.
    const std::vector<Individu*> par_rang = membres(gr);
    for (const Cas& c : cas) {
        y->id_coalition = c.id_y;
        {
            // The inner block ends this script before the second one is set up on the same
            // generator.
            ScriptTirages s(ctx().tirages);
            ajoute(s, c.script);
            const long long avant = ctx().tirages.nombre();
            EXPECT_EQ(gr.choisit_interlocuteur(c.type, p), c.resultat) << c.type << " " << c.script.size();
            EXPECT_EQ(ctx().tirages.nombre() - avant, static_cast<long long>(c.script.size()));
            // The cursor is compared only when someone was found; after a failed search its place
            // is left unchecked.
            if (c.choisi) {
                EXPECT_EQ(gr.membre(), c.choisi);
            }
        }
        // The same draws read from the arrays by rank.
        ScriptTirages s(ctx().tirages);
        ajoute(s, c.script);
        // The arrays are prepared again for each case because y's coalition was changed at the top
        // of the loop; older arrays would give the wrong answer to the coalition test.
        gr.prepare_partenaires();
        const long long avant = ctx().tirages.nombre();
        const int r = gr.choisit_par_rang(0, scenarios::regles(c.type, ctx()).partenaire_de_coalition);
        EXPECT_EQ(ctx().tirages.nombre() - avant, static_cast<long long>(c.script.size()));
        // A negative rank means that nobody was found, so it has to be tested before it is used as
        // an index.
        EXPECT_EQ(r < 0 ? nullptr : par_rang[static_cast<std::size_t>(r)], c.choisi) << c.type << " by rank";
    }
}

// Rounds whose partner draws read the members and coalitions by rank (kept
// in step as the exchanges change coalitions) give what rounds that look
// each drawn member up give: the same states and the same draws, for both
// scenarios with coalition partners, over rounds where coalitions move.
TEST_F(Interactions_, RoundsByRankMatchRoundsThatReadTheMembers)
{
    for (int type : {3, 4}) {
        GenesDeTest g(cles_echanges(type, {{"parametre1", 30}, {"parametre2", 10}, {"parametre3", 50}, {"parametre4", 20}, {"parametre5", 40}, {"parametre10", 200}, {"parametre13", 3}, {"parametre14", 60}, {"niveau_bruit", 20}}));
        // Etat and Issue hold plain copies of values, because the group is local to the lambda and
        // its members can't be compared once a run has returned.
        struct Etat {
            int vitalite, score, quota, meilleur_recu, id_coalition;
            bool operator==(const Etat&) const = default;
        };
        struct Issue {
            std::vector<Etat> membres;
            long long tirages;
            std::int64_t echanges, gain_emetteur, gain_recepteur;
            int coalitions_changees;
        };
        const Tirages::Position depart = ctx().tirages.position();
        auto joue = [&](bool par_rang) {
            // Both runs start from the same generator position. The coalitions drawn for the 40
            // members are therefore identical, and the draw totals can be compared directly.
            ctx().tirages.replace(depart);
            Groupe gr(ctx(), -1);
            std::vector<Individu*> v;
            for (int k = 0; k < 40; ++k)
                v.push_back(individu({.male = k % 2, .id_coalition = ctx().tirages.dans(4)}));
            remplit(gr, v);
            std::vector<int> avant;
            for (Individu* i : v)
                avant.push_back(i->id_coalition);
            scenarios::Regles regles = scenarios::regles(type, ctx());
            EXPECT_TRUE(regles.resout_entre_les_deux);
            // The rules come with this flag set for both types; clearing it selects the rounds
            // that look each drawn member up, which serve as the reference.
            regles.resout_entre_les_deux = par_rang;
            for (int tour = 0; tour < 6; ++tour)
                gr.echange(type, regles);
            // Read before membres(gr), whose walk may move the cursor. A round is expected to
            // leave it on the last member.
            Individu* curseur = gr.membre();
            Issue issue{{}, ctx().tirages.nombre(), gr.nb_echanges, gr.gain_emetteur, gr.gain_recepteur, 0};
            for (std::size_t k = 0; k < v.size(); ++k)
                issue.coalitions_changees += v[k]->id_coalition != avant[k] ? 1 : 0;
            for (Individu* i : membres(gr))
                issue.membres.push_back({i->vitalite(), i->score, i->quota, i->meilleur_recu, i->id_coalition});
            EXPECT_EQ(curseur, membres(gr).back());
            return issue;
        };
        const Issue lu = joue(false);
        const Issue par_rang = joue(true);
        // Without at least one exchange the comparisons below would hold trivially.
        EXPECT_GT(lu.echanges, 0);
        EXPECT_TRUE(lu.membres == par_rang.membres) << type;
        EXPECT_EQ(lu.tirages, par_rang.tirages) << type;
        EXPECT_EQ(lu.echanges, par_rang.echanges);
        EXPECT_EQ(lu.gain_emetteur, par_rang.gain_emetteur);
        EXPECT_EQ(lu.gain_recepteur, par_rang.gain_recepteur);
        // Coalitions moved during the rounds: the arrays had to follow them.
        EXPECT_GT(lu.coalitions_changees, 0) << type;
    }
}

// A lone member can only draw itself, and such a draw takes no per-mille draw. Types 3 and 4 thus
// cost 30 + 10 = 40 draws and type 7 costs 30, all without a partner.
TEST_F(Interactions_, GroupOfOneNeverExchanges)
{
    GenesDeTest g(cles_echanges(3));
    Groupe gr(ctx(), -1);
    Individu* seul = individu({.male = 1});
    remplit(gr, {seul});
    struct Cas {
        int type, tirages;
    } cas[] = {{3, 40}, {4, 40}, {7, 30}};
    for (const Cas& c : cas) {
        const long long avant = ctx().tirages.nombre();
        EXPECT_EQ(gr.choisit_interlocuteur(c.type, seul), 0);
        EXPECT_EQ(ctx().tirages.nombre() - avant, c.tirages) << c.type;
    }
    // A whole round with one member costs a single failed search, and the vitality stays at its
    // starting 50.
    const long long avant = ctx().tirages.nombre();
    gr.echange(3);
    EXPECT_EQ(ctx().tirages.nombre() - avant, 40);
    EXPECT_EQ(gr.nb_echanges, 0);
    EXPECT_EQ(seul->vitalite(), 50);
}

// Both members emit once and receive once, so the final figures are the same for the two and can
// be worked out by hand: 50 - 3 + 30 - 3 + 15 = 89.
TEST_F(Interactions_, RoundOfExchangesWithReturn)
{
    // With parametre10 at 1000 each per-mille draw (0 to 999) accepts, so the draws can stay
    // unscripted without changing who exchanges with whom.
    GenesDeTest g(cles_echanges(3, {{"parametre1", 30}, {"parametre2", 10}, {"parametre3", 50}, {"parametre4", 20}, {"parametre10", 1000}, {"parametre13", 5}, {"parametre14", 0}}));
    Groupe gr(ctx(), -1);
    Individu* a = individu({.male = 1, .id_coalition = 1});
    Individu* b = individu({.male = 0, .id_coalition = 2});
    for (Individu* i : {a, b}) {
        fixe_gene(*i, GENE_EMETTEUR1, 3);
        fixe_gene(*i, GENE_RECEPTEUR1, 3);
    }
    remplit(gr, {a, b});
    gr.echange(3);
    // Each offers 30 (cost 3), receives 30, returns 15 (cost 3) and gets 15 back.
    for (Individu* i : {a, b}) {
        EXPECT_EQ(i->vitalite(), 50 - 3 + 30 - 3 + 15);
        EXPECT_EQ(i->quota, 1);
        EXPECT_EQ(i->meilleur_recu, 15);
        // a joined b's coalition, then b joined a's, which is b's.
        EXPECT_EQ(i->id_coalition, 2);
    }
    EXPECT_EQ(gr.nb_echanges, 2);
    // An emitter nets 15 - 3 = 12 and a receiver 30 - 3 = 27. Over two exchanges that makes 24 and
    // 54, together the 78 points of vitality the two members gained.
    EXPECT_EQ(gr.gain_emetteur, 2 * (15 - 3));
    EXPECT_EQ(gr.gain_recepteur, 2 * (30 - 3));
    gr.echange(5); // not an exchange type
    EXPECT_EQ(gr.nb_echanges, 2);
}

// With nb_interactions at 0 the yearly pass makes no exchange, yet type 4 must still reset the
// members and count coalitions, and type 7 must still turn ranks into scores.
TEST_F(Interactions_, NoExchangeYearStillRunsTheSummaries)
{
    {
        GenesDeTest g(cles_echanges(4, {{"nb_interactions", 0}, {"parametre5", 10}, {"parametre6", 50}, {"parametre9", 0}, {"parametre12", 0}}));
        Groupe gr(ctx(), -1);
        remplit(gr, {individu({.male = 1}), individu({.male = 1}), individu({.male = 0})});
        // Endowment and coalition of each member: coalitions 5, 5 and 7.
        ScriptTirages s(ctx().tirages, {0, tirage_pour(5, 9999), 0, tirage_pour(5, 9999), 0, tirage_pour(7, 9999)});
        // The script covers only the six reset draws. The 38 that follow, for the two coalition
        // records, are counted but their values don't matter here.
        const long long avant = ctx().tirages.nombre();
        gr.interactions();
        EXPECT_EQ(gr.nb_echanges, 0);
        EXPECT_EQ(gr.nb_coalitions, 2);
        // Six draws for the resets, then two coalition records built like
        // founders (13 bits and 6 values each); nothing for exchanges.
        EXPECT_EQ(ctx().tirages.nombre() - avant, 6 + 2 * (13 + 6));
    }
    {
        GenesDeTest g(cles_echanges(7, {{"nb_interactions", 0}, {"parametre5", 1}, {"parametre9", 100}, {"parametre13", 3}, {"parametre14", 0}, {"vitalite_max", 1000}}));
        Groupe gr(ctx(), -1);
        std::vector<Individu*> v = remplit(gr, {individu({.male = 1, .efficacite = 10}),
                                                individu({.male = 1, .efficacite = 20}),
                                                individu({.male = 0, .efficacite = 30})});
        gr.interactions();
        EXPECT_EQ(gr.nb_echanges, 0);
        // Scores from the ranks 1 to 3, each kept whole with parametre5 1.
        std::vector<int> s, vit;
        for (Individu* i : v) {
            s.push_back(i->score);
            vit.push_back(i->vitalite());
        }
        EXPECT_EQ(s, (std::vector<int>{64, 81, 100}));
        // The score is added to the starting vitality of 50: 50 + 64 = 114, 50 + 81 = 131 and 50 +
        // 100 = 150.
        EXPECT_EQ(vit, (std::vector<int>{114, 131, 150}));
    }
}
