// SPDX-License-Identifier: GPL-3.0-or-later
// A user's scenario compiled from Python (tessara.CompiledScenario): each
// hook is a C callback, called with the model's objects as the views hold
// them (an individual, a group, an exchange view) and a record of the call
// (`Appel`) standing for the run. The functions the callbacks call are
// those of the views, each behind a guard: compiled code has no unwind
// tables, so an exception crossing it would end the process.

#include "scenario_compile.h"

#include <cxxabi.h>

#include <climits>
#include <cstdint>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/stl.h>

namespace py = pybind11;
namespace ts = tessara::scenario;

namespace tessara::python {

namespace {

class ScenarioCompile;

// One hook call: the run it is made for, what the scenario resolved for that
// run, and the first error met (a fatal error of the run, or the callback's
// own failure), raised once the callback has returned.
struct Appel {
    const ts::Hote* h;
    const void* run;
    const int* loci;
    int nb_loci;
    const ScenarioCompile* scenario;
    // The hook may change individuals (`Membre`): year_start, year_end,
    // resolve.
    bool change_permis;
    std::exception_ptr erreur;
    // A record's: its values (one per column), the views of the groups it
    // asked for (they live until it returns).
    int* valeurs = nullptr;
    int nb_valeurs = 0;
    std::deque<ts::Groupe>* groupes = nullptr;
};

Appel& appel(void* a) { return *static_cast<Appel*>(a); }

// `f(appel)`, unless an error is pending already; an exception it throws is
// kept and the callback gets R's zero.
template <class R, class F>
R garde(void* a, F&& f)
{
    Appel& c = appel(a);
    if (c.erreur)
        return R{};
    try {
        return f(c);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        c.erreur = std::current_exception();
        return R{};
    }
}

[[noreturn]] void refuse(const Appel& c, const std::string& message)
{
    // The run's fatal error, as a view of a C++ module raises it.
    c.h->erreur(c.run, message.data(), message.size());
    throw std::logic_error("tessara: the fatal error routine returned");
}

const void* objet(const Appel& c, const void* p, const char* quoi)
{
    if (!p)
        refuse(c, std::string("pointeur nul pour ") + quoi + " dans un crochet compile");
    return p;
}

ts::Membre membre_de(const Appel& c, void* i) { return ts::Membre(c.h, c.run, objet(c, i, "un individu")); }
ts::Groupe& groupe_de(const Appel& c, void* g)
{
    return *static_cast<ts::Groupe*>(const_cast<void*>(objet(c, g, "un groupe")));
}
const ts::Population& population_de(const Appel& c, void* p)
{
    if (!c.groupes)
        refuse(c, "la population se lit dans un releve seulement");
    return *static_cast<const ts::Population*>(objet(c, p, "la population"));
}
ts::Echange& echange_de(const Appel& c, void* e)
{
    return *static_cast<ts::Echange*>(const_cast<void*>(objet(c, e, "un echange")));
}

// An individual.
int champ(void* i, void* a, int quel)
{
    return garde<int>(a, [&](Appel& c) { return c.h->champ(objet(c, i, "un individu"), c.run, quel); });
}

void change(void* i, void* a, int quel, int valeur)
{
    garde<int>(a, [&](Appel& c) {
        if (!c.change_permis)
            refuse(c, "ce crochet ne change pas les individus");
        c.h->change(const_cast<void*>(objet(c, i, "un individu")), c.run, quel, valeur);
        return 0;
    });
}

int gene(void* i, void* a, int locus)
{
    return garde<int>(a, [&](Appel& c) { return membre_de(c, i).gene(locus); });
}
int gene_max(void* a, int locus)
{
    return garde<int>(a, [&](Appel& c) { return c.h->gene_max(c.run, locus); });
}
int actif(void* i, void* a, int locus)
{
    return garde<int>(a, [&](Appel& c) { return membre_de(c, i).actif(locus) ? 1 : 0; });
}

// The locus of the scenario's gene k (its `genes`, in order), resolved once
// for the run.
int locus(void* a, int k)
{
    return garde<int>(a, [&](Appel& c) {
        if (k < 0 || k >= c.nb_loci)
            refuse(c, "gene " + std::to_string(k) + " : le scenario nomme " + std::to_string(c.nb_loci) +
                          " genes, numerotes a partir de 0");
        return c.loci[k];
    });
}

// A group.
int taille(void* g, void* a)
{
    return garde<int>(a, [&](Appel& c) { return groupe_de(c, g).taille(); });
}
int numero(void* g, void* a)
{
    return garde<int>(a, [&](Appel& c) { return groupe_de(c, g).numero(); });
}
double score_moyen(void* g, void* a)
{
    return garde<double>(a, [&](Appel& c) { return groupe_de(c, g).score_moyen(); });
}
double somme_gene(void* g, void* a, int locus)
{
    return garde<double>(a, [&](Appel& c) { return groupe_de(c, g).somme_gene(locus); });
}
void* membre(void* g, void* a, int k)
{
    return garde<void*>(a, [&](Appel& c) { return const_cast<void*>(groupe_de(c, g).membre(k).objet()); });
}

// The population a record sees: its groups, group k, its head count; the
// value of column k.
int nb_groupes(void* p, void* a)
{
    return garde<int>(a, [&](Appel& c) { return population_de(c, p).nb_groupes(); });
}
void* groupe(void* p, void* a, int k)
{
    return garde<void*>(a, [&](Appel& c) {
        const ts::Population& population = population_de(c, p);
        c.groupes->push_back(population.groupe(k));
        return static_cast<void*>(&c.groupes->back());
    });
}
int effectif(void* p, void* a)
{
    return garde<int>(a, [&](Appel& c) { return population_de(c, p).effectif(); });
}
void fixe_valeur(void* a, int k, int v)
{
    garde<int>(a, [&](Appel& c) {
        if (!c.valeurs)
            refuse(c, "set_value hors d'un releve");
        if (k < 0 || k >= c.nb_valeurs)
            refuse(c, "colonne " + std::to_string(k) + " : le scenario en declare " + std::to_string(c.nb_valeurs) +
                          ", numerotees a partir de 0");
        c.valeurs[k] = v;
        return 0;
    });
}

// The run.
int libre(void* a, int n)
{
    return garde<int>(a, [&](Appel& c) { return c.h->libre(c.run, n); });
}
int libre_donne(void* a, int n)
{
    return garde<int>(a, [&](Appel& c) { return c.h->libre_donne(c.run, n); });
}
int tirage(void* a, int n)
{
    return garde<int>(a, [&](Appel& c) { return c.h->tirage(c.run, n); });
}
int annee(void* a)
{
    return garde<int>(a, [&](Appel& c) { return c.h->annee(c.run); });
}
int morts(void* a)
{
    return garde<int>(a, [&](Appel& c) { return c.h->morts(c.run); });
}
void erreur(void* a, int k);
// What the compiled hook's own failure (an exception numba raised in it)
// leaves: its message is not kept by the compiled code.
void exception(void* a)
{
    garde<int>(a, [&](Appel&) -> int {
        throw std::runtime_error(
            "an exception was raised in the compiled hook (its message is not kept: run the rule as a "
            "tessara.Scenario to see it)");
    });
}

// An exchange.
void* donneur(void* e, void* a)
{
    return garde<void*>(a, [&](Appel& c) { return const_cast<void*>(echange_de(c, e).donneur().objet()); });
}
void* receveur(void* e, void* a)
{
    return garde<void*>(a, [&](Appel& c) { return const_cast<void*>(echange_de(c, e).receveur().objet()); });
}
int montant(void* e, void* a)
{
    return garde<int>(a, [&](Appel& c) { return echange_de(c, e).montant(); });
}
int offert(void* e, void* a)
{
    return garde<int>(a, [&](Appel& c) { return echange_de(c, e).offert(); });
}
int repond(void* e, void* a, int recu)
{
    return garde<int>(a, [&](Appel& c) { return echange_de(c, e).repond(recu); });
}
void compte(void* e, void* a, std::int64_t gain_donneur, std::int64_t gain_receveur)
{
    garde<int>(a, [&](Appel& c) {
        echange_de(c, e).compte(gain_donneur, gain_receveur);
        return 0;
    });
}

// The hooks in the order of their bits (tessara/_scenario.py's HOOKS).
enum Numero {
    OFFRE,
    REPONSE,
    RESOLUTION,
    DEBUT_ANNEE,
    FIN_ANNEE,
    BONUS_INDIVIDUEL,
    BONUS_DE_GROUPE,
    ACCEPTE,
    ENFANTS_EN_PLUS,
    RELEVE,
    OFFRE_A,
    CHOIX_PARTENAIRE,
    NB
};

const char* const NOMS[NB] = {"offer", "answer", "resolve", "year_start",
                              "year_end", "individual_bonus", "group_bonus", "accepts",
                              "extra_children", "record", "offer_to", "choose_partner"};

using P = void*;

class ScenarioCompile : public ts::Scenario {
public:
    ScenarioCompile(py::object objet, unsigned crochets, bool par_coalition) : objet_(std::move(objet))
    {
        fixe_crochets(crochets);
        partenaires_de_coalition = par_coalition;
        py::tuple t = objet_.attr("_tessara_compiled")();
        const auto adresses = t[0].cast<std::vector<std::uintptr_t>>();
        if (adresses.size() != NB)
            throw std::invalid_argument("tessara: _tessara_compiled gives one address per hook");
        for (int k = 0; k < NB; ++k) {
            fonctions_[k] = reinterpret_cast<void*>(adresses[static_cast<std::size_t>(k)]);
            if ((crochets & (1u << k)) && !fonctions_[k])
                throw std::invalid_argument(std::string("tessara: the hook ") + NOMS[k] + " has no compiled function");
        }
        genes_ = t[1].cast<std::vector<std::string>>();
        messages_ = t[2].cast<std::vector<std::string>>();
        for (const auto& [nom, sens] : t[3].cast<std::vector<std::pair<std::string, std::string>>>())
            colonnes_.push_back({nom, sens});
    }
    // Freed with the GIL taken, whichever thread ends the run.
    static void libere(ScenarioCompile* s)
    {
        py::gil_scoped_acquire gil;
        delete s;
    }

    const std::vector<std::string>& messages() const { return messages_; }

    int offre(const ts::Individu& i, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return entier(appelle<P>(OFFRE, a, objet(i)), OFFRE);
    }
    int reponse(const ts::Individu& i, int montant, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return entier(appelle<P, std::int64_t>(REPONSE, a, objet(i), montant), REPONSE);
    }
    void resolution(ts::Echange& e, ts::Run& r) override
    {
        Appel a = prepare(r, true);
        appelle<P>(RESOLUTION, a, &e);
    }
    void debut_annee(ts::Membre& i, ts::Run& r) override
    {
        Appel a = prepare(r, true);
        appelle<P>(DEBUT_ANNEE, a, objet(i));
    }
    void fin_annee(ts::Groupe& g, ts::Run& r) override
    {
        Appel a = prepare(r, true);
        appelle<P>(FIN_ANNEE, a, &g);
    }
    int bonus_individuel(const ts::Individu& i, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return entier(appelle<P>(BONUS_INDIVIDUEL, a, objet(i)), BONUS_INDIVIDUEL);
    }
    int bonus_de_groupe(const ts::Groupe& g, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return entier(appelle<P>(BONUS_DE_GROUPE, a, const_cast<ts::Groupe*>(&g)), BONUS_DE_GROUPE);
    }
    bool accepte(const ts::Individu& i, const ts::Individu& autre, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return appelle<P, P>(ACCEPTE, a, objet(i), objet(autre)) != 0;
    }
    int enfants_en_plus(const ts::Individu& i, double score_moyen, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return entier(appelle<P, double>(ENFANTS_EN_PLUS, a, objet(i), score_moyen), ENFANTS_EN_PLUS);
    }
    int offre_a(const ts::Individu& i, const ts::Individu& partenaire, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return entier(appelle<P, P>(OFFRE_A, a, objet(i), objet(partenaire)), OFFRE_A);
    }
    int choisit_partenaire(const ts::Individu& i, const ts::Groupe& g, ts::Run& r) override
    {
        Appel a = prepare(r, false);
        return entier(appelle<P, P>(CHOIX_PARTENAIRE, a, objet(i), const_cast<ts::Groupe*>(&g)), CHOIX_PARTENAIRE);
    }

    std::vector<ts::Colonne> colonnes() const override { return colonnes_; }
    void releve(const ts::Population& p, ts::Run& r, int* valeurs) override
    {
        std::deque<ts::Groupe> groupes;
        Appel a = prepare(r, false);
        a.valeurs = valeurs;
        a.nb_valeurs = static_cast<int>(colonnes_.size());
        a.groupes = &groupes;
        appelle<P>(RELEVE, a, const_cast<ts::Population*>(&p));
    }

private:
    static P objet(const ts::Individu& i) { return const_cast<void*>(i.objet()); }

    // The call's record; the scenario's genes are resolved to loci at the
    // run's first call (a gene no locus declares fails the run there).
    [[gnu::always_inline]] Appel prepare(ts::Run& r, bool change_permis)
    {
        if (!resolus_) [[unlikely]]
            resout(r);
        return Appel{r.hote(), r.objet(), loci_.data(), static_cast<int>(loci_.size()), this, change_permis, nullptr,
                     nullptr, 0, nullptr};
    }
    [[gnu::noinline]] void resout(ts::Run& r)
    {
        for (const std::string& nom : genes_)
            loci_.push_back(r.hote()->locus(r.objet(), nom.data(), nom.size(), 1));
        resolus_ = true;
    }

    // Calls hook k's callback; the error its call met leaves here.
    template <class... A>
    std::int64_t appelle(int k, Appel& a, A... arguments)
    {
        using F = std::int64_t (*)(A..., void*);
        const std::int64_t v = reinterpret_cast<F>(fonctions_[k])(arguments..., &a);
        if (a.erreur)
            std::rethrow_exception(a.erreur);
        return v;
    }

    static int entier(std::int64_t v, int k)
    {
        if (v < INT_MIN || v > INT_MAX)
            throw std::runtime_error(std::string("OverflowError: the hook's result does not fit in 32 bits (") +
                                     NOMS[k] + ")");
        return static_cast<int>(v);
    }

    py::object objet_;
    void* fonctions_[NB] = {};
    std::vector<std::string> genes_;
    std::vector<std::string> messages_;
    std::vector<ts::Colonne> colonnes_;
    std::vector<int> loci_;
    bool resolus_ = false;
};

// The scenario's message k (its `messages`), as its own fatal error.
void erreur(void* a, int k)
{
    garde<int>(a, [&](Appel& c) -> int {
        const std::vector<std::string>& m = c.scenario->messages();
        refuse(c, k >= 0 && k < static_cast<int>(m.size()) ? m[static_cast<std::size_t>(k)]
                                                           : "erreur " + std::to_string(k));
    });
}

// A function's address as an int for Python.
template <class F>
std::uintptr_t adresse(F* f)
{
    return reinterpret_cast<std::uintptr_t>(f);
}

} // namespace

py::dict adresses_hote()
{
    py::dict d;
    d["champ"] = adresse(champ);
    d["change"] = adresse(change);
    d["gene"] = adresse(gene);
    d["gene_max"] = adresse(gene_max);
    d["actif"] = adresse(actif);
    d["locus"] = adresse(locus);
    d["taille"] = adresse(taille);
    d["numero"] = adresse(numero);
    d["score_moyen"] = adresse(score_moyen);
    d["somme_gene"] = adresse(somme_gene);
    d["membre"] = adresse(membre);
    d["nb_groupes"] = adresse(nb_groupes);
    d["groupe"] = adresse(groupe);
    d["effectif"] = adresse(effectif);
    d["fixe_valeur"] = adresse(fixe_valeur);
    d["libre"] = adresse(libre);
    d["libre_donne"] = adresse(libre_donne);
    d["tirage"] = adresse(tirage);
    d["annee"] = adresse(annee);
    d["morts"] = adresse(morts);
    d["erreur"] = adresse(erreur);
    d["exception"] = adresse(exception);
    d["donneur"] = adresse(donneur);
    d["receveur"] = adresse(receveur);
    d["montant"] = adresse(montant);
    d["offert"] = adresse(offert);
    d["repond"] = adresse(repond);
    d["compte"] = adresse(compte);
    return d;
}

std::shared_ptr<ts::Scenario> scenario_compile(const py::object& objet, unsigned crochets, bool par_coalition)
{
    return std::shared_ptr<ScenarioCompile>(new ScenarioCompile(objet, crochets, par_coalition),
                                            &ScenarioCompile::libere);
}

} // namespace tessara::python
