#include <gtest/gtest.h>

#include <vector>

#include "genetics/table_genes.h"
#include "model/groupe.h"
#include "run/aleatoire.h"
#include "support/dossier_temporaire.h"
#include "support/fatal.h"
#include "support/genetique_test.h"
#include "support/modele_test.h"

namespace {

// "sexe" bit 0, then two-bit genes: temoin 1-2, emetteur1 3-4, emetteur2
// 5-6, recepteur1 7-8, recepteur2 9-10, coalition 11-12 (L = 13).
Cles social(int scenario, const Cles& autres = {})
{
    Cles c = {{"simulation", 2}, {"scenario", scenario}, {"surface_gene", 2}, {"locus1", 1}, {"locus2", 2},
              {"locus3", 12},    {"locus4", 13},         {"locus5", 14},     {"locus6", 15}, {"locus7", 18}};
    c.insert(c.end(), autres.begin(), autres.end());
    return c;
}

void ajoute(ScriptTirages& s, const std::vector<int>& v)
{
    for (int x : v)
        s.ajoute(x);
}

std::vector<int> repete(const std::vector<int>& motif, int fois)
{
    std::vector<int> v;
    for (int k = 0; k < fois; ++k)
        v.insert(v.end(), motif.begin(), motif.end());
    return v;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

using Interactions_ = TestDansDossier;

TEST_F(Interactions_, PartnerChoiceDraws)
{
    GenesDeTest g(social(3, {{"parametre10", 300}}));
    Groupe gr(-1);
    Individu* p = individu({.male = 1, .id_coalition = 1});
    Individu* x = individu({.male = 1, .id_coalition = 2});
    Individu* y = individu({.male = 0, .id_coalition = 3});
    remplit(gr, {p, x, y});
    const int P = tirage_pour(0, 3), X = tirage_pour(1, 3), Y = tirage_pour(2, 3);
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
        {7, 3, {P, X}, 1, x},                       // no coalition test
        // 30 refusals: the last drawn member is taken when it is not oneself.
        {3, 3, repete({X, refus}, 30), 1, x},
        {3, 3, repete({X, refus}, 29) + std::vector<int>{P, P, P, X}, 1, x},
        // ... otherwise 10 more draws, the 10th not looked at.
        {3, 3, repete({X, refus}, 29) + repete({P}, 10) + std::vector<int>{X}, 0, nullptr},
        {7, 3, repete({P}, 30), 0, nullptr},
    };
    for (const Cas& c : cas) {
        y->id_coalition = c.id_y;
        ScriptTirages s;
        ajoute(s, c.script);
        const long long avant = tirages_effectues();
        EXPECT_EQ(gr.choisit_interlocuteur(c.type, p), c.resultat) << c.type << " " << c.script.size();
        EXPECT_EQ(tirages_effectues() - avant, static_cast<long long>(c.script.size()));
        if (c.choisi) {
            EXPECT_EQ(gr.membre(), c.choisi);
        }
    }
}

TEST_F(Interactions_, GroupOfOneNeverExchanges)
{
    GenesDeTest g(social(3));
    Groupe gr(-1);
    Individu* seul = individu({.male = 1});
    remplit(gr, {seul});
    struct Cas {
        int type, tirages;
    } cas[] = {{3, 40}, {4, 40}, {7, 30}};
    for (const Cas& c : cas) {
        const long long avant = tirages_effectues();
        EXPECT_EQ(gr.choisit_interlocuteur(c.type, seul), 0);
        EXPECT_EQ(tirages_effectues() - avant, c.tirages) << c.type;
    }
    const long long avant = tirages_effectues();
    gr.echange(3);
    EXPECT_EQ(tirages_effectues() - avant, 40);
    EXPECT_EQ(gr.nb_echanges, 0);
    EXPECT_EQ(seul->vitalite(), 50);
}

TEST_F(Interactions_, RoundOfExchangesWithReturn)
{
    GenesDeTest g(social(3, {{"parametre1", 30}, {"parametre2", 10}, {"parametre3", 50}, {"parametre4", 20},
                             {"parametre10", 1000}, {"parametre13", 5}, {"parametre14", 0}}));
    Groupe gr(-1);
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
    EXPECT_EQ(gr.gain_emetteur, 2 * (15 - 3));
    EXPECT_EQ(gr.gain_recepteur, 2 * (30 - 3));
    gr.echange(5); // not an exchange type
    EXPECT_EQ(gr.nb_echanges, 2);
}

TEST_F(Interactions_, OutcomeOfAnExchangeWithReturn)
{
    struct Cas {
        int quota_q, id_q, meilleur_p, p14;
        std::vector<int> script;
        int retour, id_p, meilleur_apres, tirages;
    } cas[] = {
        // Partner over its quota: no return; p leaves the shared coalition.
        {6, 7, 0, 10, {tirage_pour(4242, 9999)}, 0, 4242, 0, 1},
        {6, 7, 0, 0, {}, 0, 7, 0, 0}, // 0 % of the offer: nothing to fall short of
        {6, 9, 0, 10, {}, 0, 7, 0, 0}, // not the same coalition
        {5, 9, 0, 10, {}, 15, 9, 15, 1},  // best return so far: joins q's coalition
        {5, 7, 20, 10, {}, 15, 7, 20, 1}, // not the best, but enough: stays
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social(3, {{"parametre2", 10}, {"parametre3", 50}, {"parametre4", 20}, {"parametre13", 5},
                                 {"parametre14", c.p14}}));
        Groupe gr(-1);
        Individu* p = individu({.male = 1, .id_coalition = 7});
        Individu* q = individu({.male = 1, .id_coalition = c.id_q, .quota = c.quota_q});
        fixe_gene(*q, GENE_RECEPTEUR1, 3);
        p->meilleur_recu = c.meilleur_p;
        remplit(gr, {p, q});
        ScriptTirages s;
        ajoute(s, c.script);
        const long long avant = tirages_effectues();
        gr.resout(3, p, q, 30);
        EXPECT_EQ(tirages_effectues() - avant, c.tirages) << c.quota_q << " " << c.id_q << " " << c.meilleur_p;
        EXPECT_EQ(p->vitalite(), 50 + c.retour);
        EXPECT_EQ(q->vitalite(), 50 - c.retour / 5); // its cost: 20 % of the return
        EXPECT_EQ(q->quota, c.retour ? c.quota_q + 1 : c.quota_q);
        EXPECT_EQ(p->id_coalition, c.id_p);
        EXPECT_EQ(p->meilleur_recu, c.meilleur_apres);
        EXPECT_EQ(gr.gain_emetteur, c.retour - 3);
        EXPECT_EQ(gr.gain_recepteur, 30 - c.retour / 5);
        EXPECT_EQ(gr.nb_echanges, 1);
    }
}

TEST_F(Interactions_, OutcomeOfACoalitionOffer)
{
    struct Cas {
        int quota_q, meilleur_q, id_q;
        int id_apres, meilleur_apres, score_p, tirages;
    } cas[] = {
        // A better offer already received, another coalition: no return, no score.
        {0, 40, 2, 2, 40, 0, 0},
        // q joins p's coalition and returns 20, which earns p 20 * 50 / 40.
        {0, 10, 2, 1, 30, 25, 1},
        // Over its quota q joins nobody, but answers its own coalition.
        {6, 0, 1, 1, 0, 25, 1},
        {6, 0, 2, 2, 0, 0, 0},
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social(4, {{"parametre1", 40}, {"parametre2", 10}, {"parametre4", 20}, {"parametre5", 50},
                                 {"parametre13", 5}}));
        Groupe gr(-1);
        Individu* p = individu({.male = 1, .score = 0, .id_coalition = 1});
        Individu* q = individu({.male = 1, .id_coalition = c.id_q, .quota = c.quota_q});
        fixe_gene(*q, GENE_RECEPTEUR1, 2);
        q->meilleur_recu = c.meilleur_q;
        remplit(gr, {p, q});
        const long long avant = tirages_effectues();
        gr.resout(4, p, q, 30);
        const bool repond = c.tirages == 1;
        EXPECT_EQ(tirages_effectues() - avant, c.tirages) << c.quota_q << " " << c.meilleur_q << " " << c.id_q;
        EXPECT_EQ(q->id_coalition, c.id_apres);
        EXPECT_EQ(q->meilleur_recu, c.meilleur_apres);
        EXPECT_EQ(p->score, c.score_p);
        EXPECT_EQ(q->quota, repond ? c.quota_q + 1 : c.quota_q);
        EXPECT_EQ(q->vitalite(), repond ? 46 : 50); // 20 % of 20
        EXPECT_EQ(p->vitalite(), 50);               // the offer itself is not received
        EXPECT_EQ(gr.gain_emetteur, -3);
        EXPECT_EQ(gr.gain_recepteur, repond ? 30 - 4 : 30);
        EXPECT_EQ(gr.nb_echanges, 1);
    }
}

TEST_F(Interactions_, OutcomeOfAPatronageOffer)
{
    struct Cas {
        bool avait_parrain; // q follows another patron, who offered 10
        int capacite, offre;
        bool rejoint;
        int tirages;
    } cas[] = {
        {false, 1, 10, true, 1},
        {true, 1, 10, false, 0}, // not above the current offer: nothing at all
        {true, 1, 11, true, 1},  // leaves its patron for p
        {false, 0, 10, false, 1}, // p is full: q still pays for its answer
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social(7, {{"parametre4", 50}}));
        Groupe gr(-1);
        Individu* p = individu({.male = 1});
        Individu* q = individu({.male = 1, .efficacite = 50});
        Individu* autre = individu({.male = 0});
        fixe_gene(*q, GENE_RECEPTEUR1, 1);
        fixe_gene(*q, GENE_RECEPTEUR2, 1);
        p->parrainage.reinitialise(0, c.capacite);
        autre->parrainage.reinitialise(0, 5);
        if (c.avait_parrain)
            q->parrainage.prend_parrain(&autre->parrainage, 10, 50, 4);
        remplit(gr, {p, q, autre});
        const long long avant = tirages_effectues();
        gr.resout(7, p, q, c.offre);
        EXPECT_EQ(tirages_effectues() - avant, c.tirages);
        // The answer is 0.5 * tan(-pi/8) + 0.25, so 4, at a cost of 2.
        EXPECT_EQ(q->vitalite(), c.tirages ? 48 : 50);
        EXPECT_EQ(q->parrainage.parrain, c.rejoint ? &p->parrainage : (c.avait_parrain ? &autre->parrainage : nullptr));
        EXPECT_EQ(p->parrainage.nb_disciples(), c.rejoint ? 1 : 0);
        EXPECT_EQ(p->parrainage.apport, c.rejoint ? 4 : 0);
        if (c.rejoint) {
            EXPECT_EQ(q->parrainage.offre, c.offre);
        }
        EXPECT_EQ(autre->parrainage.nb_disciples(), c.avait_parrain && !c.rejoint ? 1 : 0);
        EXPECT_EQ(gr.nb_echanges, 0);
        EXPECT_EQ(gr.gain_emetteur, 0);
        EXPECT_EQ(gr.gain_recepteur, 0);
    }
}

TEST_F(Interactions_, NoExchangeYearStillRunsTheSummaries)
{
    {
        GenesDeTest g(social(4, {{"nb_interactions", 0}, {"parametre5", 10}, {"parametre6", 50},
                                 {"parametre9", 0}, {"parametre12", 0}}));
        Groupe gr(-1);
        remplit(gr, {individu({.male = 1}), individu({.male = 1}), individu({.male = 0})});
        // Endowment and coalition of each member: coalitions 5, 5 and 7.
        ScriptTirages s{0, tirage_pour(5, 9999), 0, tirage_pour(5, 9999), 0, tirage_pour(7, 9999)};
        const long long avant = tirages_effectues();
        gr.interactions();
        EXPECT_EQ(gr.nb_echanges, 0);
        EXPECT_EQ(gr.nb_coalitions, 2);
        // Six draws for the resets, then two coalition records built like
        // founders (13 bits and 6 values each); nothing for exchanges.
        EXPECT_EQ(tirages_effectues() - avant, 6 + 2 * (13 + 6));
    }
    {
        GenesDeTest g(social(7, {{"nb_interactions", 0}, {"parametre5", 1}, {"parametre9", 100},
                                 {"parametre13", 3}, {"parametre14", 0}, {"vitalite_max", 1000}}));
        Groupe gr(-1);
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
        EXPECT_EQ(vit, (std::vector<int>{114, 131, 150}));
    }
}

TEST_F(Interactions_, CoalitionSummary)
{
    GenesDeTest g(social(4, {{"parametre9", 100}, {"parametre12", 50}}));
    Groupe gr(-1);
    Individu* a = individu({.male = 1, .vitalite = 10, .score = 30, .efficacite = 90, .id_coalition = 1});
    Individu* b = individu({.male = 1, .vitalite = 20, .score = 50, .efficacite = 60, .id_coalition = 1});
    Individu* c = individu({.male = 0, .vitalite = 5, .score = 20, .efficacite = 80, .id_coalition = 2});
    remplit(gr, {a, b, c});
    gr.coalitions();
    EXPECT_EQ(gr.nb_coalitions, 2);
    // Coalition 1 is led by b (efficacite 60, while a has 90); coalition 2 by c.
    EXPECT_EQ(gr.nb_coalitions_efficaces, 1);
    // Around the mean 70: 200 / (e^(5/7) + 1) = 65.7 and 200 / (e^(-5/7) + 1) = 134.3.
    EXPECT_EQ(a->score, 31 * 65 / 100);
    EXPECT_EQ(b->score, 51 * 65 / 100);
    EXPECT_EQ(c->score, 21 * 134 / 100);
    EXPECT_EQ(a->vitalite(), 10 + 20 / 2);
    EXPECT_EQ(b->vitalite(), 20 + 33 / 2);
    EXPECT_EQ(c->vitalite(), 5 + 28 / 2);
    EXPECT_EQ(a->efficacite, 90); // members keep their own values
    EXPECT_EQ(gr.nombre, 3);
}

TEST_F(Interactions_, CoalitionAtTheMeanEfficacite)
{
    struct Cas {
        int p9;
        std::vector<int> scores;
    } cas[] = {
        {100, {11, 26}}, // efficacite 100: score plus one
        {0, {50, 50}},   // parametre6 percent of the efficacite
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social(4, {{"parametre9", c.p9}, {"parametre6", 50}, {"parametre12", 0}}));
        Groupe gr(-1);
        Individu* a = individu({.male = 1, .score = 10, .efficacite = 40, .id_coalition = 3});
        Individu* b = individu({.male = 1, .score = 25, .efficacite = 70, .id_coalition = 3});
        remplit(gr, {a, b});
        gr.coalitions();
        EXPECT_EQ((std::vector<int>{a->score, b->score}), c.scores) << c.p9;
        EXPECT_EQ(gr.nb_coalitions, 1);
        EXPECT_EQ(gr.nb_coalitions_efficaces, 1);
        EXPECT_EQ(a->vitalite(), 50);
    }
}

TEST_F(Interactions_, FindingACoalitionRecord)
{
    GenesDeTest g(social(4));
    ListeCoalitions liste;
    Coalition* r = liste.trouve_coalition(5, 1);
    EXPECT_EQ(r->score, -1);
    EXPECT_EQ(r->id_coalition, 5);
    EXPECT_EQ(r->effectif, 0);
    EXPECT_EQ(liste.nombre, 0); // not added by the search
    liste.accueille(r, 2);
    EXPECT_EQ(liste.trouve_coalition(5, 0), r);
    EXPECT_FATAL(liste.trouve_coalition(6, 0), "57737455832");
}

TEST_F(Interactions_, PatronagePayout)
{
    struct Cas {
        int p5;
        int patron, disciple1, disciple2, seul; // vitality gained
    } cas[] = {
        // The patron keeps 2 / (2 + 2) of its score and gains 3 per disciple;
        // each disciple gets 100 / (2 + 2) from it and keeps its own score.
        {2, 50 + 6, 25 + 49, 25 + 64, 81},
        // Nobody keeps any of its own score; a division by 0 gives 0.
        {0, 0 + 6, 50, 50, 0},
    };
    for (const Cas& c : cas) {
        GenesDeTest g(social(7, {{"parametre5", c.p5}, {"parametre9", 100}, {"parametre14", 3},
                                 {"vitalite_max", 1000}}));
        Groupe gr(-1);
        Individu* patron = individu({.male = 1, .vitalite = 0});
        Individu* d1 = individu({.male = 1, .vitalite = 0});
        Individu* d2 = individu({.male = 0, .vitalite = 0});
        Individu* seul = individu({.male = 0, .vitalite = 0});
        patron->parrainage.reinitialise(50, 5);
        d1->parrainage.reinitialise(10, 0);
        d2->parrainage.reinitialise(20, 0);
        seul->parrainage.reinitialise(30, 0);
        d1->parrainage.prend_parrain(&patron->parrainage, 5, 7, 7);
        d2->parrainage.prend_parrain(&patron->parrainage, 5, 8, 8);
        remplit(gr, {patron, d1, d2, seul});
        gr.parrainages();
        // Amounts gathered 65, 10, 20, 30 give the ranks 1, 4, 3, 2.
        EXPECT_EQ(patron->rang, 1);
        EXPECT_EQ(seul->rang, 2);
        EXPECT_EQ((std::vector<int>{patron->score, d1->score, d2->score, seul->score}),
                  (std::vector<int>{100, 49, 64, 81}));
        EXPECT_EQ(patron->vitalite(), c.patron) << c.p5;
        EXPECT_EQ(d1->vitalite(), c.disciple1) << c.p5;
        EXPECT_EQ(d2->vitalite(), c.disciple2) << c.p5;
        EXPECT_EQ(seul->vitalite(), c.seul) << c.p5;
    }
}
