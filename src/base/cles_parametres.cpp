// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/cles_parametres.h"

#include <map>

#include "base/erreur.h"

namespace tessara::noyau {

namespace {

// These labels are text for the `defaut` and `scenarios` fields. The checks below never read them,
// so "mandatory" is not enforced by `verifie_valeur`, which sees only a value already given.
constexpr const char* OBLIGATOIRE = "mandatory";
constexpr const char* TOUS = "all";
constexpr const char* SOCIAL = "simulation 2";
constexpr const char* AUCUN = "none (read and logged only)";

// A value is refused only when no run with it can work: the program would
// crash, loop without bound or overflow, or the value has no meaning (a
// negative count, a percentage chance above 100, a mode or a scenario that
// does not exist). Everything else runs, however long it takes: the model's
// arithmetic is held at the 32-bit bounds where sums and products can pass
// them (tirages.h), the population cap's loop is bounded with its own fatal
// error, and the individuals' memory is checked before the run starts and as
// the population grows. Each entry whose range is narrower than every
// 32-bit integer says which of these reasons holds (`raison`).
std::vector<CleParametre> construit()
{
    // Shared `raison` of the entries that are plain counts, whose range starts at 0.
    const std::string compte = "no meaning: a count cannot be negative";
    // Each row follows the constructor's order: key, meaning, unit, default, min, max, scenarios,
    // message below min, message above max, reason. Most of these are strings, so two neighbours
    // swapped still compile; check the position when adding a row. An empty message selects the
    // general refusal on that side only: `nb_pts_cross` at 16 stops with "8745437564", at -1 with
    // "Erreur fich config : nb_pts_cross". Row order matters too, since the table is in reading
    // order.
    std::vector<CleParametre> t = {
        {"niveau_affichage", "display level: above 4 opens the live window; 32 and more add detail to the text listings",
         "level", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", "", ""},
        {"simulation", "run mode: 1 the optimiser, 2 the social simulation", "mode", OBLIGATOIRE, 1, 2, TOUS,
         "339494490", "339494490",
         "no meaning: there is no other mode (such a run always stopped with 339494490 at its first genome; the "
         "code stays the message, explained on standard error)"},
        {"scenario", "interaction scenario (3 exchange, 4 coalitions, 5 green beard, 6 favourable gene, 7 patronage; "
                     "0 to 2 no exchange; 100 and up a user's scenario, from the module given by "
                     "--scenario-module); read only with simulation 2",
         "scenario", "mandatory with simulation 2, 0 with simulation 1", 0, 999, SOCIAL, "", "",
         "no meaning: no scenario has another number (a user's scenario number with no module registering it is "
         "refused when the run starts)"},
        {"sauve_periode", "one curve line every this many years (0 never)", "years", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS,
         "", "", ""},
        {"photo_periode", "a genome picture every this many years (0 only forced pictures; negative numbered files "
                          "genome_N.bmp)",
         "years", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", "", ""},
        {"nb_periodes_de_vie", "number of years of the run", "years", OBLIGATOIRE, 0, INT_MAX, TOUS, "", "", compte},
        {"aff_periode", "initial display period of the live window", "years", OBLIGATOIRE, 0, INT_MAX, TOUS, "", "",
         "no meaning: a period cannot be negative"},
        {"convergence", "consecutive converged years (95 % of locus 1 in its middle state) that end the run (0 off)",
         "years", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", "", ""},
        {"taille_max_population", "population capacity: the yearly cap kills by accidents down to this count; the "
                                  "founders (this many and a few more) must fit in memory",
         "individuals", OBLIGATOIRE, 1, INT_MAX, TOUS, "", "",
         "no meaning: a capacity holds someone (a starting population that does not fit in three quarters of the "
         "machine's memory is refused before the run: `memoire insuffisante pour la population de depart`)"},
        {"age_max", "largest age, blurred by niveau_bruit for each individual", "years", OBLIGATOIRE, 0, INT_MAX, TOUS,
         "", "", "no meaning: an age cannot be negative"},
        {"vitalite_max", "upper bound of vitality; founders draw theirs below it", "vitality", OBLIGATOIRE, INT_MIN,
         INT_MAX, TOUS, "", "", ""},
        {"vitalite_min", "an individual whose vitality falls below this dies", "vitality", OBLIGATOIRE, INT_MIN,
         INT_MAX, TOUS, "", "", ""},
        {"taille_max_de_groupe", "a group larger than this splits in two", "individuals", OBLIGATOIRE, 1, INT_MAX, TOUS,
         "taille_max_de_groupe doit etre positive", "", "crash: a group must hold someone"},
        {"nombre_max_enfant", "children a year: in hundredths of a child for simulation 2 females; the best rank's "
                              "share in the optimiser",
         "1/100 child", OBLIGATOIRE, 0, INT_MAX, TOUS, "", "", compte},
        {"male_esp_enfant", "the same for males (simulation 2)", "1/100 child", OBLIGATOIRE, 0, INT_MAX, SOCIAL, "",
         "", compte},
        {"age_reproduction", "age from which an individual has children", "years", OBLIGATOIRE, INT_MIN, INT_MAX,
         TOUS, "", "", ""},
        {"taux_migration", "share of the population that moves to a random group each year", "percent", OBLIGATOIRE,
         0, 100, TOUS, "", "", "no meaning: a share of the population"},
        {"taux_mutation", "mutations per thousand genome bits, for each child (above 1000, more than one per bit)",
         "per mille", OBLIGATOIRE, 0, INT_MAX, TOUS, "", "", "no meaning: a rate cannot be negative"},
        {"surface_gene", "bits of each declared gene but \"sexe\" (1 bit); the genes declared must fit in 210 bits "
                         "(9477546385 when they are laid out otherwise)",
         "bits", OBLIGATOIRE, 0, INT_MAX, SOCIAL, "", "", "no meaning: a width cannot be negative"},
        {"nb_pts_cross", "crossover cut points", "points", OBLIGATOIRE, 0, 15, TOUS, "", "8745437564",
         "no meaning below 0; above 15 the crossover has no room for the points (the run always stopped with "
         "8745437564)"},
        {"deperissement", "vitality change each year (negative: decline)", "vitality", OBLIGATOIRE, INT_MIN, INT_MAX,
         TOUS, "", "", ""},
        {"taux_accident", "chance of an accident each year", "percent", OBLIGATOIRE, 0, 100, TOUS, "", "",
         "no meaning: a percentage chance"},
        {"niveau_bruit", "noise of the drawn ages, offers and returns", "percent", OBLIGATOIRE, 0, 99, TOUS,
         "amplitude de bruit", "amplitude de bruit",
         "no meaning below 0; 100 and more can turn an amount's sign (the run always stopped with amplitude de "
         "bruit)"},
        {"accident", "vitality change of an accident (every value; the population cap needs it negative)", "vitality",
         OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", "", ""},
        {"nombre_mutants_depart", "founders added with locus 1 set to its middle state", "individuals", OBLIGATOIRE, 0,
         INT_MAX, TOUS, "", "", compte},
        {"evaluation", "optimiser's function: 0 maze walk, 1 three humps of 8 bits, 2 count of 1 bits; in the social "
                       "simulation 1 draws fresh genomes with about 98 ones in 100 bits, any other value fair bits",
         "function", OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", "",
         "with simulation 1 only 0, 1 and 2 name a function: any other value is refused with 497863 (the code the "
         "run always stopped with), explained on standard error"},
        {"partage_genetique", "genetic sharing switch (0 off)", "switch", OBLIGATOIRE, INT_MIN, INT_MAX, SOCIAL, "", "",
         ""},
        {"interpgen", "gene value reading: 0 the bits as a binary number, else the count of 1 bits", "switch",
         OBLIGATOIRE, INT_MIN, INT_MAX, TOUS, "", "", ""},
        {"nb_interactions", "exchange rounds each year", "rounds", OBLIGATOIRE, 0, INT_MAX, "scenarios 3, 4, 7", "", "",
         compte},
    };

    // Keys of the window and the outputs that parameters set in code may
    // leave out: no window, a curve line every year, no picture, no end by
    // convergence.
    const std::pair<const char*, int> en_code[] = {
        {"niveau_affichage", 0}, {"sauve_periode", 1}, {"photo_periode", 0}, {"aff_periode", 1}, {"convergence", 0}};
    // Completes the rows above with the fields the constructor does not take. The loop goes by
    // reference so that the changes land in the table, and it runs before the generated keys are
    // appended, so those keep the default values of these fields.
    for (auto& c : t) {
        for (const auto& [cle, valeur] : en_code)
            if (c.cle == cle) {
                // Setting the optional is what marks a key as one that code may omit; 0 is a real
                // default here, distinct from an empty optional.
                c.defaut_en_code = valeur;
                // The readable default follows the number, so the two cannot drift apart:
                // `sauve_periode` becomes "mandatory in a file, 1 in code".
                c.defaut = "mandatory in a file, " + std::to_string(valeur) + " in code";
            }
        // Goes with the entry's own message "339494490": `verifie_valeur` sends this text to
        // standard error only when the entry has both an own message and an explanation.
        if (c.cle == "simulation")
            c.explication_refus = "le mode vaut 1 (l'optimiseur) ou 2 (la simulation sociale), aucun autre n'existe";
        // Descriptive text only. The entry's range stays every 32-bit integer because the limit
        // depends on another key; `verifie_mode` applies it.
        if (c.cle == "evaluation")
            c.condition = "with simulation 1: 0..2, else `497863`";
        // The range 0..999 has a hole that min and max cannot express. Both ends of the hole are
        // refused: 7 and 100 pass, 8 and 99 do not. The condition text repeats these bounds by
        // hand, so change them together.
        if (c.cle == "scenario") {
            c.refuse_de = 8;
            c.refuse_a = 99;
            c.condition = "not 8..99";
        }
    }

    // What differs between the fifteen free parameters; the loop below supplies the fields they
    // share.
    struct Libre {
        const char* sens;
        const char* scenarios;
    };
    // Position gives the key: element 0 describes `parametre1`, element 14 `parametre15`.
    // Inserting a row in the middle would shift every later description to the wrong key.
    const Libre libres[15] = {
        {"free parameter 1: maze crowding cap per cell (evaluation 0); largest offer (scenario 3); offer scale "
         "(scenario 4); own vitality bonus at a full \"favorable\" gene (scenario 6)",
         "evaluation 0, scenarios 3, 4, 6"},
        {"free parameter 2: maze score per step saved (evaluation 0); cost of an offer, percent of it (scenarios 3, "
         "4, 7); group bonus at a full group mean (scenario 6)",
         "evaluation 0, scenarios 3, 4, 6, 7"},
        {"free parameter 3: maze score per bump avoided (evaluation 0); what a partner returns, percent of the offer "
         "(scenario 3)",
         "evaluation 0, scenario 3"},
        {"free parameter 4: maze score per reversal avoided (evaluation 0); cost of a return, percent of it "
         "(scenarios 3, 4, 7)",
         "evaluation 0, scenarios 3, 4, 7"},
        {"free parameter 5: yearly endowment scale and score per return (scenario 4); start amount per point of "
         "efficacite and the patron's share (scenario 7)",
         "scenarios 4, 7"},
        {"free parameter 6: score from efficacite when parametre9 is 0 (scenario 4)", "scenario 4"},
        {"free parameter 7: extra children for scores above the group mean (scenario 4)", "scenario 4"},
        {"free parameter 8: no rule reads it", AUCUN},
        {"free parameter 9: score rescaling by the coalition's efficacite (scenario 4); score scale of the rank "
         "curve (scenario 7)",
         "scenarios 4, 7"},
        {"free parameter 10: chance of exchanging outside one's coalition, per mille (scenarios 3, 4)",
         "scenarios 3, 4"},
        {"free parameter 11: no rule reads it", AUCUN},
        {"free parameter 12: vitality gained, percent of the score (scenario 4)", "scenario 4"},
        {"free parameter 13: returns a partner makes in a year at most (scenarios 3, 4); largest number of disciples "
         "at a full \"coalition\" gene (scenario 7)",
         "scenarios 3, 4, 7"},
        {"free parameter 14: leave a coalition returning less than this percent of the offer (scenario 3); vitality "
         "per disciple (scenario 7)",
         "scenarios 3, 7"},
        {"free parameter 15: no rule reads it", AUCUN},
    };
    // No bound narrower than 32 bits, so `verifie_valeur` accepts any value of these keys. The
    // description is picked with i while the key is numbered i + 1.
    for (int i = 0; i < 15; ++i)
        t.push_back({"parametre" + std::to_string(i + 1), libres[i].sens, "see meaning",
                     "absent (a rule that reads it stops the run with \"3957105884\"; logged as 0)", INT_MIN, INT_MAX,
                     libres[i].scenarios, "", "", ""});
    // The two sides are refused differently: 19 stops with the code "996777I7", while -1 has no
    // message of its own and gets "Erreur fich config : locus1" with the range 0..18.
    for (int n = 1; n <= 7; ++n)
        t.push_back({"locus" + std::to_string(n),
                     "gene type at locus " + std::to_string(n) +
                         " (0 none; 1 sexe, 2 temoin, 3 favorable, 10 pref_barbe_verte, 11 barbe_verte, 12 emetteur1, "
                         "13 emetteur2, 14 recepteur1, 15 recepteur2, 18 coalition; 4 to 9, 16, 17 read by no rule); "
                         "read while the previous loci are given",
                     "gene type", "0", 0, 18, SOCIAL, "", "996777I7",
                     "no meaning: no gene type has another number (above 18 the run always stopped with 996777I7)"});
    // Key and description of each switch, unpacked as a pair by the loop below.
    const char* const interrupteurs[3][2] = {
        {"aff_score_max", "curve and recorded column of the best score"},
        {"aff_score_moyen", "curve and recorded column of the mean score"},
        {"aff_distance", "curve and recorded column of the mean genetic distance"},
    };
    for (const auto& [cle, sens] : interrupteurs)
        t.push_back({cle, std::string(sens) + " (0 off)", "switch", "0", INT_MIN, INT_MAX, TOUS, "", "", ""});
    // All the `aff_locus_` keys come before the first `aff_ecart_` key. Merging this loop with the
    // next would interleave them and change the reading order the table stands for.
    for (int k = 1; k <= 7; ++k)
        t.push_back({"aff_locus_" + std::to_string(k),
                     "curve and recorded column of the mean of locus " + std::to_string(k) + " (0 off)", "switch", "0",
                     INT_MIN, INT_MAX, SOCIAL, "", "", ""});
    for (int k = 1; k <= 7; ++k)
        t.push_back({"aff_ecart_" + std::to_string(k),
                     "curve of the deviation of locus " + std::to_string(k) + " (0 off)", "switch", "0", INT_MIN,
                     INT_MAX, SOCIAL, "", "", ""});
    // Adds 49 keys, the second number moving fastest: `aff_corr_1_1`, `aff_corr_1_2`, up to
    // `aff_corr_7_7`. Pairs are not reduced by symmetry, so `aff_corr_1_2` and `aff_corr_2_1` are
    // separate keys, and the diagonal is present.
    for (int l = 1; l <= 7; ++l)
        for (int c = 1; c <= 7; ++c)
            t.push_back({"aff_corr_" + std::to_string(l) + "_" + std::to_string(c),
                         "correlation switch of loci " + std::to_string(l) + " and " + std::to_string(c) +
                             "; read and stored, no curve uses it",
                         "switch", "0", INT_MIN, INT_MAX, AUCUN, "", "", ""});
    // Only the lower bound can refuse anything, since an int cannot exceed INT_MAX; hence the
    // empty message above max. A negative seed stops with the message given here and no detail,
    // and standard error adds the value and the accepted range.
    t.push_back({"graine", "seed of the random generator; absent: a seed from the clock, printed at start", "seed",
                 "absent", 0, INT_MAX, TOUS, "Erreur fich config : graine", "",
                 "no meaning: seeds are 0 to 2147483647, as the run prints them"});
    return t;
}

} // namespace

// Hands out one shared, read-only table, so references and pointers to its entries may be kept for
// as long as the program's static objects live.
const std::vector<CleParametre>& cles_parametres()
{
    // Built at the first call, and by one thread only if several arrive together, as the language
    // guarantees for local statics. The vector is const afterwards: nothing can reallocate it and
    // leave the pointers held by `cle_parametre` dangling.
    static const std::vector<CleParametre> table = construit();
    return table;
}

// Looks the key up by its exact spelling in an index built once from the table; the pointer
// returned belongs to the table and must not be deleted.
const CleParametre* cle_parametre(const std::string& cle)
{
    // The index stores addresses, not copies, so an entry found here is the very one in the table.
    // Calling `cles_parametres()` inside the initialiser makes sure the table exists first. Keys
    // must be unique: with a duplicate, the later entry would replace the earlier one in the
    // index.
    static const std::map<std::string, const CleParametre*> index = [] {
        std::map<std::string, const CleParametre*> m;
        for (const auto& c : cles_parametres())
            m[c.cle] = &c;
        return m;
    }();
    // `find` leaves the index unchanged for an unknown word; the index is const, so `operator[]`
    // would not even compile.
    auto it = index.find(cle);
    return it == index.end() ? nullptr : it->second;
}

// Gives the outer bounds only, without any hole: "0..999" for `scenario`. `verifie_valeur` adds
// the hole itself.
std::string texte_plage(const CleParametre& c)
{
    return std::to_string(c.min) + ".." + std::to_string(c.max);
}

// Returns silently for an accepted value. Otherwise it prepares an explanation for standard error,
// then calls `erreur`, which never returns: it ends the process or throws. The steps below rely on
// that, as no branch has a return after its call.
void verifie_valeur(const CleParametre& c, int valeur)
{
    // An entry without a hole keeps the defaults 0 and -1, and no value is both at least 0 and at
    // most -1, so this is false for it.
    const bool dans_le_trou = valeur >= c.refuse_de && valeur <= c.refuse_a;
    if (valeur >= c.min && valeur <= c.max && !dans_le_trou)
        return;
    // The same empty-interval rule decides the wording: "0..100" for `taux_accident`, "0..999 sauf
    // 8..99" for `scenario`.
    const std::string acceptees =
        c.refuse_a < c.refuse_de ? texte_plage(c)
                                 : texte_plage(c) + " sauf " + std::to_string(c.refuse_de) + ".." + std::to_string(c.refuse_a);
    const std::string explication = "la valeur " + std::to_string(valeur) + " de la clé " + c.cle +
                                    " est refusée ; valeurs acceptées : " + acceptees + " (voir docs/parametres.md)";
    // Handled before the choice of message below, which assumes a value outside min..max.
    // `scenario` 50 would otherwise count as above max.
    if (dans_le_trou) {
        // Must come before `erreur`, which puts the stored text in its report and then clears it.
        precise_erreur(explication);
        erreur("Erreur fich config : " + c.cle, "valeur " + std::to_string(valeur) + " refusee, acceptees : " + acceptees);
    }
    // Here the value is known to be out of range, so not being below min means being above max.
    const std::string& propre = valeur < c.min ? c.refus_bas : c.refus_haut;
    // A code the run always stopped with keeps its bytes, alone with the
    // empty detail line stored logs have; stderr explains it.
    if (!propre.empty() && !c.explication_refus.empty())
        precise_erreur(c.cle + " " + std::to_string(valeur) + " : " + c.explication_refus +
                       " ; valeurs acceptées : " + acceptees + " (voir docs/parametres.md)");
    else
        precise_erreur(explication);
    // The entry's own message goes without detail. With `simulation` 3 the log gets "339494490"
    // and an empty line, and the sentence about the two modes goes to the report.
    if (!propre.empty())
        erreur(propre);
    // The general refusal, for a side without its own message: `taux_accident` 101 gives "Erreur
    // fich config : taux_accident" with "valeur 101 refusee, acceptees : 0..100".
    erreur("Erreur fich config : " + c.cle,
           "valeur " + std::to_string(valeur) + " refusee, acceptees : " + texte_plage(c));
}

// A const at namespace scope is private to its source file by default; the `extern` declaration in
// the header is what makes this one visible elsewhere.
const char* const MESSAGE_EVALUATION = "497863";

// Kept apart from `verifie_valeur` because it needs two keys at once, so it can run only when both
// values are known. `evaluation` 3 passes the table's range, then stops here with `simulation` 1
// and runs with `simulation` 2.
void verifie_mode(int simulation, int evaluation)
{
    if (simulation != 1 || (evaluation >= 0 && evaluation <= 2))
        return;
    const std::string explication = "evaluation " + std::to_string(evaluation) +
                                    " : en simulation 1, 0 (le labyrinthe), 1 (les trois bosses) ou 2 (le nombre de "
                                    "bits à 1) ; en simulation 2 toute valeur est acceptée";
    // The code alone in "tessara.err", as every code the run stopped with.
    precise_erreur(explication + " (voir docs/parametres.md)");
    erreur(MESSAGE_EVALUATION);
}

} // namespace tessara::noyau
