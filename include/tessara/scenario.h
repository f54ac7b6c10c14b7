// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Your own scenario: the rules that set a scenario apart, written in C++ as
// a class whose hooks the run calls where it calls those of the built-in
// scenarios (docs/scenarios.md tells when, and in which order the draws
// happen).
//
//     #include <tessara/scenario.h>
//     namespace ts = tessara::scenario;
//
//     class Favorable : public ts::Scenario {
//     public:
//         int bonus_individuel(const ts::Individu& i, ts::Run& r) override
//         {
//             return ts::regle_de_trois(r.libre(1), i.gene("favorable"), i.gene_max("favorable"));
//         }
//     };
//
//     TESSARA_MODULE("favorable", "1.0", module)
//     {
//         module.enregistre<Favorable>(106, "gene favorable");
//     }
//
// Built as a shared library against the installed package
// (`find_package(tessara)`, target `tessara::scenario`) and run with
// `tessara --scenario-module ./libfavorable.so run.tso`, where `run.tso`
// says `scenario 106`. Only the command line loads a module.
//
// What a hook sees is a view: of an individual (its genes, vitality, age,
// score, sex, group...), of a group (its members, size, mean score), of the
// run (its parameters, and draws from the run's own generator, so that a
// seeded run replays exactly). A hook changes only what the rules of a
// scenario change: vitality, score, coalition and best amount received (a
// `Membre`), the exchange's outcome (an `Echange`), and by its answer the
// amount offered or returned, the mate decision and the children allowed.
//
// A scenario may record measures of its own: the columns it names
// (`colonnes`), whose values `releve` gives at each record of the curve
// file, written after the built-in columns.
//
// The interface is versioned: a module records the version it was built
// for (`VERSION_INTERFACE`). The program runs the modules of this version
// and of the earlier ones (version 1: no columns of their own), and refuses
// one built for another.
// Everything the views do goes through a table of functions the program
// gives them (`Hote`): a module links nothing of the program.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The version of this interface; a change of the hooks, the views or the
// entry point makes it the next number.
#define TESSARA_SCENARIO_INTERFACE 2

namespace tessara::scenario {

inline constexpr int VERSION_INTERFACE = TESSARA_SCENARIO_INTERFACE;
// The oldest version whose modules still run.
inline constexpr int PREMIERE_VERSION = 1;
// A user's scenario takes a number from 100 to 999 (the parameter file's
// `scenario` key; the built-in ones are below 8).
inline constexpr int PREMIER_NUMERO = 100;
inline constexpr int DERNIER_NUMERO = 999;

// The hooks a scenario defines, one bit each (see `Scenario`).
enum Crochet : unsigned {
    OFFRE = 1u << 0,
    REPONSE = 1u << 1,
    RESOLUTION = 1u << 2,
    DEBUT_ANNEE = 1u << 3,
    FIN_ANNEE = 1u << 4,
    BONUS_INDIVIDUEL = 1u << 5,
    BONUS_DE_GROUPE = 1u << 6,
    ACCEPTE = 1u << 7,
    ENFANTS_EN_PLUS = 1u << 8,
    // Version 2.
    RELEVE = 1u << 9,
    OFFRE_A = 1u << 10,
    CHOIX_PARTENAIRE = 1u << 11,
};

// a * b / c, truncated, held at the 32-bit bounds; 0 when c is 0: the
// proportion the built-in rules use (an amount scaled by a gene over its
// maximum).
constexpr int regle_de_trois(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const std::int64_t v = static_cast<std::int64_t>(a) * b / c;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN
                                                     : static_cast<int>(v);
}
// a * p / 100, as `regle_de_trois`.
constexpr int pourcentage(int a, int p) { return regle_de_trois(a, p, 100); }

// The functions the program gives the views; opaque pointers stand for its
// objects. Not for a hook to call: the views below do.
struct Hote {
    int version;
    // An individual: one of `Champ`'s values; a change of `Change`.
    int (*champ)(const void* individu, const void* run, int quel);
    void (*change)(void* individu, const void* run, int quel, int valeur);
    // Genes: the locus (1 to 7) holding the gene named, 0 when none does
    // (fatal then when `obligatoire`); a locus' value and largest value
    // (fatal for a locus out of range).
    int (*locus)(const void* run, const char* nom, std::size_t taille, int obligatoire);
    int (*gene)(const void* individu, const void* run, int locus);
    int (*gene_max)(const void* run, int locus);
    // Whether a locus is expressed in its active state (the green-beard
    // genes' test).
    int (*actif)(const void* individu, const void* run, int locus);
    // A group: size, number, mean score, a locus' sum, member k.
    int (*taille)(const void* groupe);
    int (*numero)(const void* groupe);
    double (*score_moyen)(const void* groupe);
    double (*somme_gene)(const void* groupe, const void* run, int locus);
    void* (*membre)(void* groupe, int k);
    // The run: a parameter by key (`*trouve` 0 when the file did not give
    // it), a free parameter (fatal when absent), whether one is given, a
    // draw in [0, n), the year.
    int (*parametre)(const void* run, const char* cle, std::size_t taille, int* trouve);
    int (*libre)(const void* run, int n);
    int (*libre_donne)(const void* run, int n);
    int (*tirage)(const void* run, int n);
    int (*annee)(const void* run);
    // The deaths so far; the name of the gene at a locus ("" for none).
    int (*morts)(const void* run);
    const char* (*nom_gene)(const void* run, int locus);
    // An exchange: the receiver's answer to an amount, the group's tally.
    int (*repond)(void* echange, int montant);
    void (*compte)(void* echange, std::int64_t gain_donneur, std::int64_t gain_receveur);
    // A fatal error of the run, with the message given (does not return).
    void (*erreur)(const void* run, const char* message, std::size_t taille);
    // Version 2. The population: its groups, group k (0 to nb_groupes - 1),
    // its head count.
    int (*nb_groupes)(const void* population);
    void* (*groupe)(void* population, int k);
    int (*effectif)(const void* population);
};

enum class Champ : int {
    vitalite,
    age,
    score,
    male,
    groupe,
    efficacite,
    coalition,
    meilleur_recu,
    reponses,
    rang,
};
enum class Change : int {
    ajoute_vitalite,
    fixe_score,
    ajoute_score,
    fixe_coalition,
    fixe_meilleur_recu,
};

// The run: its parameters and its generator.
class Run {
public:
    Run(const Hote* h, const void* run) : h_(h), run_(run) {}
    // The value the parameter file gave `cle` (any key of the file, e.g.
    // "nb_interactions" or "parametre3"), `defaut` when it gave none.
    int parametre(std::string_view cle, int defaut = 0) const
    {
        int trouve = 0;
        const int v = h_->parametre(run_, cle.data(), cle.size(), &trouve);
        return trouve ? v : defaut;
    }
    // Free parameter n (1 to 15, `parametreN` of the file); a run whose
    // file does not give it stops with the same fatal error as a built-in
    // scenario's.
    int libre(int n) const { return h_->libre(run_, n); }
    bool libre_donne(int n) const { return h_->libre_donne(run_, n) != 0; }
    // A draw from the run's generator in [0, n) (n from 0 up to 2^31 - 1),
    // one draw each call: the same seed gives the same draws.
    int tirage(int n) { return h_->tirage(run_, n); }
    // The year being computed: 1 for the first (the curve file's year 0 is
    // the founders' record, before any hook).
    int annee() const { return h_->annee(run_); }
    // Stops the run with this message (tessara.err, the exit status 1).
    [[noreturn]] void erreur(std::string_view message) const
    {
        h_->erreur(run_, message.data(), message.size());
        for (;;) {
        }
    }
    // The deaths since the run began.
    int morts() const { return h_->morts(run_); }
    // The locus (1 to 7) holding the gene named, 0 when none does; the name
    // of the gene at a locus ("" when the file declares none there).
    int locus(std::string_view nom) const { return h_->locus(run_, nom.data(), nom.size(), 0); }
    std::string_view nom_gene(int locus) const { return h_->nom_gene(run_, locus); }

    const Hote* hote() const { return h_; }
    const void* objet() const { return run_; }

private:
    const Hote* h_;
    const void* run_;
};

// An individual, read only.
class Individu {
public:
    Individu(const Hote* h, const void* run, const void* individu) : h_(h), run_(run), i_(const_cast<void*>(individu)) {}
    // The value of the gene named as in the parameter file's comments and
    // the gene table ("favorable", "emetteur1"...), or of locus 1 to 7; a
    // gene the run does not declare is a fatal error.
    int gene(std::string_view nom) const { return h_->gene(i_, run_, locus_de(nom)); }
    int gene(int locus) const { return h_->gene(i_, run_, locus); }
    // The largest value of that gene or locus.
    int gene_max(std::string_view nom) const { return h_->gene_max(run_, locus_de(nom)); }
    int gene_max(int locus) const { return h_->gene_max(run_, locus); }
    // Whether that gene or locus is active: expressed, in its active state
    // (what the green-beard scenario reads), whatever its value.
    bool actif(std::string_view nom) const { return h_->actif(i_, run_, locus_de(nom)) != 0; }
    bool actif(int locus) const { return h_->actif(i_, run_, locus) != 0; }

    int vitalite() const { return champ(Champ::vitalite); }
    int age() const { return champ(Champ::age); }
    int score() const { return champ(Champ::score); }
    bool male() const { return champ(Champ::male) != 0; }
    // Its group's number.
    int groupe() const { return champ(Champ::groupe); }
    // Drawn once in [0, 100) at birth.
    int efficacite() const { return champ(Champ::efficacite); }
    // The exchange scenarios' records: its coalition, the best amount
    // received this year, the answers given this year.
    int coalition() const { return champ(Champ::coalition); }
    int meilleur_recu() const { return champ(Champ::meilleur_recu); }
    int reponses() const { return champ(Champ::reponses); }
    int rang() const { return champ(Champ::rang); }

    const void* objet() const { return i_; }
    const Hote* hote() const { return h_; }
    const void* run() const { return run_; }

protected:
    int champ(Champ c) const { return h_->champ(i_, run_, static_cast<int>(c)); }
    int locus_de(std::string_view nom) const { return h_->locus(run_, nom.data(), nom.size(), 1); }
    void change(Change c, int v) { h_->change(i_, run_, static_cast<int>(c), v); }

    const Hote* h_;
    const void* run_;
    void* i_;
};

// An individual a hook may change.
class Membre : public Individu {
public:
    using Individu::Individu;
    // Adds to its vitality, held at the run's `vitalite_max`.
    void ajoute_vitalite(int montant) { change(Change::ajoute_vitalite, montant); }
    void fixe_score(int score) { change(Change::fixe_score, score); }
    void ajoute_score(int montant) { change(Change::ajoute_score, montant); }
    void fixe_coalition(int coalition) { change(Change::fixe_coalition, coalition); }
    void fixe_meilleur_recu(int montant) { change(Change::fixe_meilleur_recu, montant); }
};

// A group: its members in their order.
class Groupe {
public:
    Groupe(const Hote* h, const void* run, const void* groupe) : h_(h), run_(run), g_(const_cast<void*>(groupe)) {}
    int taille() const { return h_->taille(g_); }
    int numero() const { return h_->numero(g_); }
    // The members' mean score, figured before the year's exchanges.
    double score_moyen() const { return h_->score_moyen(g_); }
    // The sum over the members of a gene's value, figured before the year's
    // exchanges (the mean is this over `taille`).
    double somme_gene(std::string_view nom) const
    {
        return h_->somme_gene(g_, run_, h_->locus(run_, nom.data(), nom.size(), 1));
    }
    double somme_gene(int locus) const { return h_->somme_gene(g_, run_, locus); }
    // Member k (0 to taille() - 1).
    Individu membre(int k) const { return Individu(h_, run_, h_->membre(g_, k)); }
    Membre membre(int k) { return Membre(h_, run_, h_->membre(g_, k)); }

private:
    const Hote* h_;
    const void* run_;
    void* g_;
};

// The whole population: its groups in their order.
class Population {
public:
    Population(const Hote* h, const void* run, const void* population)
        : h_(h), run_(run), p_(const_cast<void*>(population))
    {
    }
    int nb_groupes() const { return h_->nb_groupes(p_); }
    // Group k (0 to nb_groupes() - 1).
    Groupe groupe(int k) const { return Groupe(h_, run_, h_->groupe(p_, k)); }
    // The living individuals, all groups together.
    int effectif() const { return h_->effectif(p_); }

private:
    const Hote* h_;
    const void* run_;
    void* p_;
};

// One column of a scenario's own: its name in every output (lower case
// letters, digits and underscores, starting with a letter; no built-in
// column's name) and what its value is.
struct Colonne {
    std::string nom;
    std::string sens;
};

// One offer: p gave q `montant` (its cost paid, its noise drawn).
class Echange {
public:
    Echange(const Hote* h, const void* run, void* echange, void* donneur, void* receveur, int montant, int offert = 0)
        : h_(h), e_(echange), donneur_(h, run, donneur), receveur_(h, run, receveur), montant_(montant),
          offert_(offert)
    {
    }
    // Version 2: the amount the offer named, before its cost and noise.
    int offert() const { return offert_; }
    Membre& donneur() { return donneur_; }
    Membre& receveur() { return receveur_; }
    int montant() const { return montant_; }
    // The receiver answers `recu`: the scenario's `reponse`, its cost paid
    // by the receiver, its noise drawn; counts one answer of the receiver.
    // Returns the amount it gives back.
    int repond(int recu) { return h_->repond(e_, recu); }
    // Adds one exchange to the group's yearly tally, with what each side
    // gained (the curves' "gain" columns).
    void compte(std::int64_t gain_donneur, std::int64_t gain_receveur) { h_->compte(e_, gain_donneur, gain_receveur); }

private:
    const Hote* h_;
    void* e_;
    Membre donneur_;
    Membre receveur_;
    int montant_;
    // Last, so that a module of version 1 finds the others where they were.
    int offert_;
};

// A scenario: override the hooks it needs; those it leaves out play no part
// (no exchange without `offre`, any mate without `accepte`...). One object
// serves a whole run, its hooks called on the thread computing it.
class Scenario {
public:
    virtual ~Scenario() = default;

    // The exchanges: a scenario with `offre` (and then `resolution`) runs
    // `nb_interactions` rounds a year. The amount i offers, before its
    // cost and noise.
    virtual int offre(const Individu& /*i*/, Run& /*r*/) { return 0; }
    // The amount i returns for `montant` received, before its cost and noise.
    virtual int reponse(const Individu& /*i*/, int /*montant*/, Run& /*r*/) { return 0; }
    // What an offer brings about.
    virtual void resolution(Echange& /*e*/, Run& /*r*/) {}
    // Partners are looked for in one's own coalition first.
    bool partenaires_de_coalition = false;

    // The year around the exchanges: each member before them, the group after.
    virtual void debut_annee(Membre& /*i*/, Run& /*r*/) {}
    virtual void fin_annee(Groupe& /*g*/, Run& /*r*/) {}

    // Vitality added when ageing: the member's own, then the group's share
    // (asked once per group and year).
    virtual int bonus_individuel(const Individu& /*i*/, Run& /*r*/) { return 0; }
    virtual int bonus_de_groupe(const Groupe& /*g*/, Run& /*r*/) { return 0; }

    // Whether i takes `autre` as a mate.
    virtual bool accepte(const Individu& /*i*/, const Individu& /*autre*/, Run& /*r*/) { return true; }
    // Children allowed beyond the drawn quota, from the group's mean score.
    virtual int enfants_en_plus(const Individu& /*i*/, double /*score_moyen*/, Run& /*r*/) { return 0; }

    // Version 2. The offer seeing the partner it goes to (drawn, or chosen
    // by `choisit_partenaire`), before its cost and noise; a scenario
    // defines this or `offre`.
    virtual int offre_a(const Individu& /*i*/, const Individu& /*partenaire*/, Run& /*r*/) { return 0; }
    // i's partner for this round: the place (0 to g.taille() - 1) of a
    // member of its group other than i, or -1 for no exchange this round.
    // Without it, the partner is drawn (scenario 3's draws, in its order).
    virtual int choisit_partenaire(const Individu& /*i*/, const Groupe& /*g*/, Run& /*r*/) { return -1; }

    // Its own columns (version 2), asked once when a run begins, and their
    // values at each record of the curve file, from the population as it
    // stands before the year is lived: `valeurs` holds one 0 per column.
    // A record observes: it changes nothing and draws nothing (a draw there
    // stops the run), so that recording or not gives the same run.
    virtual std::vector<Colonne> colonnes() const { return {}; }
    virtual void releve(const Population& /*p*/, Run& /*r*/, int* /*valeurs*/) {}

    // The hooks this scenario defines (`Crochet` bits), set by `fabrique`
    // or `Module::enregistre`.
    unsigned crochets() const { return crochets_; }
    void fixe_crochets(unsigned c) { crochets_ = c; }

private:
    unsigned crochets_ = 0;
};

// The hooks class S overrides.
template <class S>
constexpr unsigned crochets_de()
{
    static_assert(std::is_base_of_v<Scenario, S>);
    unsigned c = 0;
    if constexpr (!std::is_same_v<decltype(&S::offre), decltype(&Scenario::offre)>)
        c |= OFFRE;
    if constexpr (!std::is_same_v<decltype(&S::reponse), decltype(&Scenario::reponse)>)
        c |= REPONSE;
    if constexpr (!std::is_same_v<decltype(&S::resolution), decltype(&Scenario::resolution)>)
        c |= RESOLUTION;
    if constexpr (!std::is_same_v<decltype(&S::debut_annee), decltype(&Scenario::debut_annee)>)
        c |= DEBUT_ANNEE;
    if constexpr (!std::is_same_v<decltype(&S::fin_annee), decltype(&Scenario::fin_annee)>)
        c |= FIN_ANNEE;
    if constexpr (!std::is_same_v<decltype(&S::bonus_individuel), decltype(&Scenario::bonus_individuel)>)
        c |= BONUS_INDIVIDUEL;
    if constexpr (!std::is_same_v<decltype(&S::bonus_de_groupe), decltype(&Scenario::bonus_de_groupe)>)
        c |= BONUS_DE_GROUPE;
    if constexpr (!std::is_same_v<decltype(&S::accepte), decltype(&Scenario::accepte)>)
        c |= ACCEPTE;
    if constexpr (!std::is_same_v<decltype(&S::enfants_en_plus), decltype(&Scenario::enfants_en_plus)>)
        c |= ENFANTS_EN_PLUS;
    if constexpr (!std::is_same_v<decltype(&S::releve), decltype(&Scenario::releve)>)
        c |= RELEVE;
    if constexpr (!std::is_same_v<decltype(&S::offre_a), decltype(&Scenario::offre_a)>)
        c |= OFFRE_A;
    if constexpr (!std::is_same_v<decltype(&S::choisit_partenaire), decltype(&Scenario::choisit_partenaire)>)
        c |= CHOIX_PARTENAIRE;
    return c;
}

// A scenario object of class S, its hooks known.
template <class S, class... A>
std::shared_ptr<S> fabrique(A&&... a)
{
    auto s = std::make_shared<S>(std::forward<A>(a)...);
    s->fixe_crochets(crochets_de<S>());
    return s;
}

// What a module's entry point fills: its name and version, and its
// scenarios by number.
class Module {
public:
    // Registers S under `numero` (PREMIER_NUMERO to DERNIER_NUMERO).
    template <class S, class... A>
    void enregistre(int numero, std::string_view nom, A&&... a)
    {
        std::shared_ptr<Scenario> s = fabrique<S>(std::forward<A>(a)...);
        ajoute(numero, nom.data(), nom.size(), std::move(s));
    }
    const char* nom = "";
    const char* version = "";

protected:
    virtual ~Module() = default;
    virtual void ajoute(int numero, const char* nom, std::size_t taille, std::shared_ptr<Scenario> s) = 0;
};

} // namespace tessara::scenario

// The module's two entry points: the interface version it was built for,
// then its registration. Use once per module:
//     TESSARA_MODULE("name", "version", module) { module.enregistre<S>(100, "..."); }
#define TESSARA_MODULE(NOM, VERSION, VARIABLE)                                         \
    static void tessara_module_enregistre(::tessara::scenario::Module& VARIABLE);      \
    extern "C" __attribute__((visibility("default"))) int tessara_scenario_interface() \
    {                                                                                  \
        return TESSARA_SCENARIO_INTERFACE;                                             \
    }                                                                                  \
    extern "C" __attribute__((visibility("default"))) void tessara_scenario_module(    \
        ::tessara::scenario::Module& m)                                                \
    {                                                                                  \
        m.nom = NOM;                                                                   \
        m.version = VERSION;                                                           \
        tessara_module_enregistre(m);                                                  \
    }                                                                                  \
    static void tessara_module_enregistre(::tessara::scenario::Module& VARIABLE)
