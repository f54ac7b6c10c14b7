#include "base/cles_parametres.h"

#include <map>

#include "base/erreur.h"

namespace {

constexpr const char* OBLIGATOIRE = "mandatory";
constexpr const char* TOUS = "all";
constexpr const char* SOCIAL = "simulation 2";
constexpr const char* AUCUN = "none (read and logged only)";

// Ranges keep every configuration that runs today and stop at what would
// overflow 32-bit arithmetic, crash, or make one year unbounded in time or
// memory (a population past a million, more than twenty children a year per
// parent, more than a hundred exchange rounds a year).
std::vector<CleParametre> construit()
{
    std::vector<CleParametre> t = {
        {"niveau_affichage", "display level: above 4 opens the live window; 32 and more add detail to the text listings",
         "level", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", ""},
        {"simulation", "run mode: 1 the optimiser, 2 the social simulation", "mode", OBLIGATOIRE, 1, 2, TOUS, "", ""},
        {"scenario", "interaction scenario (3 exchange, 4 coalitions, 5 green beard, 6 favourable gene, 7 patronage; "
                     "0 to 2 no exchange); read only with simulation 2",
         "scenario", "mandatory with simulation 2, 0 with simulation 1", 0, 7, SOCIAL, "", ""},
        {"sauve_periode", "one curve line every this many years (0 never)", "years", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS,
         "", ""},
        {"photo_periode", "a genome picture every this many years (0 only forced pictures; negative numbered files "
                          "genome_N.bmp)",
         "years", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", ""},
        {"nb_periodes_de_vie", "number of years of the run", "years", OBLIGATOIRE, 0, 2000000000, TOUS, "", ""},
        {"aff_periode", "initial display period of the live window", "years", OBLIGATOIRE, 0, 1000000, TOUS, "", ""},
        {"convergence", "consecutive converged years (95 % of locus 1 in its middle state) that end the run (0 off)",
         "years", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", ""},
        {"taille_max_population", "population capacity: the yearly cap kills by accidents down to this count",
         "individuals", OBLIGATOIRE, 1, 1000000, TOUS, "", ""},
        {"age_max", "largest age, blurred by niveau_bruit for each individual", "years", OBLIGATOIRE, 0, 1000000, TOUS,
         "", ""},
        {"vitalite_max", "upper bound of vitality; founders draw theirs below it", "vitality", OBLIGATOIRE, 0, 1000000,
         TOUS, "", ""},
        {"vitalite_min", "an individual whose vitality falls below this dies", "vitality", OBLIGATOIRE, -1000000,
         1000000, TOUS, "", ""},
        {"taille_max_de_groupe", "a group larger than this splits in two", "individuals", OBLIGATOIRE, 1, 1000000, TOUS,
         "taille_max_de_groupe doit etre positive", ""},
        {"nombre_max_enfant", "children a year: in hundredths of a child for simulation 2 females; the best rank's "
                              "share in the optimiser",
         "1/100 child", OBLIGATOIRE, 0, 2000, TOUS, "", ""},
        {"male_esp_enfant", "the same for males (simulation 2)", "1/100 child", OBLIGATOIRE, 0, 2000, SOCIAL, "", ""},
        {"age_reproduction", "age from which an individual has children", "years", OBLIGATOIRE, -1000000, 1000000,
         TOUS, "", ""},
        {"taux_migration", "share of the population that moves to a random group each year", "percent", OBLIGATOIRE,
         0, 100, TOUS, "", ""},
        {"taux_mutation", "mutations per thousand genome bits, for each child", "per mille", OBLIGATOIRE, 0, 1000,
         TOUS, "", ""},
        {"surface_gene", "bits of each declared gene but \"sexe\" (1 bit); the genes must fit in 210 bits",
         "bits", OBLIGATOIRE, 0, 210, SOCIAL, "", ""},
        {"nb_pts_cross", "crossover cut points", "points", OBLIGATOIRE, 0, 15, TOUS, "", "8745437564"},
        {"deperissement", "vitality change each year (negative: decline)", "vitality", OBLIGATOIRE, -1000000, 1000000,
         TOUS, "", ""},
        {"taux_accident", "chance of an accident each year", "percent", OBLIGATOIRE, 0, 100, TOUS, "", ""},
        {"niveau_bruit", "noise of the drawn ages, offers and returns", "percent", OBLIGATOIRE, 0, 99, TOUS,
         "amplitude de bruit", "amplitude de bruit"},
        {"accident", "vitality change of an accident; the population cap needs it negative", "vitality", OBLIGATOIRE,
         -1000000, 1000000, TOUS, "", ""},
        {"nombre_mutants_depart", "founders added with locus 1 set to its middle state", "individuals", OBLIGATOIRE, 0,
         1000000, TOUS, "", ""},
        {"evaluation", "optimiser's function: 0 maze walk, 1 three humps of 8 bits, 2 count of 1 bits", "function",
         OBLIGATOIRE, 0, 2, "simulation 1", "", ""},
        {"partage_genetique", "genetic sharing switch (0 off)", "switch", OBLIGATOIRE, INT_MIN, INT_MAX, SOCIAL, "", ""},
        {"interpgen", "gene value reading: 0 the bits as a binary number, else the count of 1 bits", "switch",
         OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", ""},
        {"nb_interactions", "exchange rounds each year", "rounds", OBLIGATOIRE, 0, 100, "scenarios 3, 4, 7", "", ""},
    };

    struct Libre {
        const char* sens;
        int min, max;
        const char* scenarios;
    };
    const Libre libres[15] = {
        {"free parameter 1: maze crowding cap per cell (evaluation 0); largest offer (scenario 3); offer scale "
         "(scenario 4); own vitality bonus at a full \"favorable\" gene (scenario 6)",
         0, 10000, "evaluation 0, scenarios 3, 4, 6"},
        {"free parameter 2: maze score per step saved (evaluation 0); cost of an offer, percent of it (scenarios 3, "
         "4, 7); group bonus at a full group mean (scenario 6)",
         -1000, 1000, "evaluation 0, scenarios 3, 4, 6, 7"},
        {"free parameter 3: maze score per bump avoided (evaluation 0); what a partner returns, percent of the offer "
         "(scenario 3)",
         -1000, 1000, "evaluation 0, scenario 3"},
        {"free parameter 4: maze score per reversal avoided (evaluation 0); cost of a return, percent of it "
         "(scenarios 3, 4, 7)",
         -1000, 1000, "evaluation 0, scenarios 3, 4, 7"},
        {"free parameter 5: yearly endowment scale and score per return (scenario 4); start amount per point of "
         "efficacite and the patron's share (scenario 7)",
         0, 10000, "scenarios 4, 7"},
        {"free parameter 6: score from efficacite when parametre9 is 0 (scenario 4)", 0, 10000, "scenario 4"},
        {"free parameter 7: extra children for scores above the group mean (scenario 4)", 0, 20, "scenario 4"},
        {"free parameter 8: no rule reads it", INT_MIN, INT_MAX, AUCUN},
        {"free parameter 9: score rescaling by the coalition's efficacite (scenario 4); score scale of the rank "
         "curve (scenario 7)",
         0, 1000, "scenarios 4, 7"},
        {"free parameter 10: chance of exchanging outside one's coalition, per mille (scenarios 3, 4)", -1000, 2000,
         "scenarios 3, 4"},
        {"free parameter 11: no rule reads it", INT_MIN, INT_MAX, AUCUN},
        {"free parameter 12: vitality gained, percent of the score (scenario 4)", -1000, 1000, "scenario 4"},
        {"free parameter 13: returns a partner makes in a year at most (scenarios 3, 4); largest number of disciples "
         "at a full \"coalition\" gene (scenario 7)",
         0, 100, "scenarios 3, 4, 7"},
        {"free parameter 14: leave a coalition returning less than this percent of the offer (scenario 3); vitality "
         "per disciple (scenario 7)",
         -1000, 1000, "scenarios 3, 7"},
        {"free parameter 15: no rule reads it", INT_MIN, INT_MAX, AUCUN},
    };
    for (int i = 0; i < 15; ++i)
        t.push_back({"parametre" + std::to_string(i + 1), libres[i].sens, "see meaning",
                     "absent (a rule that reads it stops the run with \"3957105884\"; logged as 0)", libres[i].min,
                     libres[i].max, libres[i].scenarios, "", ""});
    for (int n = 1; n <= 7; ++n)
        t.push_back({"locus" + std::to_string(n),
                     "gene type at locus " + std::to_string(n) +
                         " (0 none; 1 sexe, 2 temoin, 3 favorable, 10 pref_barbe_verte, 11 barbe_verte, 12 emetteur1, "
                         "13 emetteur2, 14 recepteur1, 15 recepteur2, 18 coalition; 4 to 9, 16, 17 read by no rule); "
                         "read while the previous loci are given",
                     "gene type", "0", 0, 18, SOCIAL, "", "996777I7"});
    const char* const interrupteurs[3][2] = {
        {"aff_score_max", "curve and recorded column of the best score"},
        {"aff_score_moyen", "curve and recorded column of the mean score"},
        {"aff_distance", "curve and recorded column of the mean genetic distance"},
    };
    for (const auto& [cle, sens] : interrupteurs)
        t.push_back({cle, std::string(sens) + " (0 off)", "switch", "0", INT_MIN, INT_MAX, TOUS, "", ""});
    for (int k = 1; k <= 7; ++k)
        t.push_back({"aff_locus_" + std::to_string(k),
                     "curve and recorded column of the mean of locus " + std::to_string(k) + " (0 off)", "switch", "0",
                     INT_MIN, INT_MAX, SOCIAL, "", ""});
    for (int k = 1; k <= 7; ++k)
        t.push_back({"aff_ecart_" + std::to_string(k),
                     "curve of the deviation of locus " + std::to_string(k) + " (0 off)", "switch", "0", INT_MIN,
                     INT_MAX, SOCIAL, "", ""});
    for (int l = 1; l <= 7; ++l)
        for (int c = 1; c <= 7; ++c)
            t.push_back({"aff_corr_" + std::to_string(l) + "_" + std::to_string(c),
                         "correlation switch of loci " + std::to_string(l) + " and " + std::to_string(c) +
                             "; read and stored, no curve uses it",
                         "switch", "0", INT_MIN, INT_MAX, AUCUN, "", ""});
    t.push_back({"graine", "seed of the random generator; absent: a seed from the clock, printed at start", "seed",
                 "absent", 0, INT_MAX, TOUS, "Erreur fich config : graine", ""});
    return t;
}

} // namespace

const std::vector<CleParametre>& cles_parametres()
{
    static const std::vector<CleParametre> table = construit();
    return table;
}

const CleParametre* cle_parametre(const std::string& cle)
{
    static const std::map<std::string, const CleParametre*> index = [] {
        std::map<std::string, const CleParametre*> m;
        for (const auto& c : cles_parametres())
            m[c.cle] = &c;
        return m;
    }();
    auto it = index.find(cle);
    return it == index.end() ? nullptr : it->second;
}

std::string texte_plage(const CleParametre& c)
{
    return std::to_string(c.min) + ".." + std::to_string(c.max);
}

void verifie_accident(int accident, int vitalite_max, int vitalite_min)
{
    const long long ecart = static_cast<long long>(vitalite_max) - vitalite_min;
    if (accident >= 0 || ecart / -static_cast<long long>(accident) <= ACCIDENTS_PAR_MORT_MAX)
        return;
    const long long plus_petit = -(ecart / (ACCIDENTS_PAR_MORT_MAX + 1) + 1);
    const std::string plage = "0 ou plus, ou " + std::to_string(plus_petit) + " ou moins";
    precise_erreur("accident " + std::to_string(accident) + " : il faudrait plus de " +
                   std::to_string(ACCIDENTS_PAR_MORT_MAX) + " accidents pour tuer un individu (vitalite_max - " +
                   "vitalite_min = " + std::to_string(ecart) + ") ; valeurs acceptées : " + plage);
    erreur("Erreur fich config : accident", "valeur " + std::to_string(accident) + " refusee, acceptees : " + plage);
}

void verifie_valeur(const CleParametre& c, int valeur)
{
    if (valeur >= c.min && valeur <= c.max)
        return;
    const std::string explication = "la valeur " + std::to_string(valeur) + " de la clé " + c.cle +
                                    " est refusée ; valeurs acceptées : " + texte_plage(c) +
                                    " (voir docs/parametres.md)";
    precise_erreur(explication);
    const std::string& propre = valeur < c.min ? c.refus_bas : c.refus_haut;
    if (!propre.empty())
        erreur(propre);
    erreur("Erreur fich config : " + c.cle,
           "valeur " + std::to_string(valeur) + " refusee, acceptees : " + texte_plage(c));
}
