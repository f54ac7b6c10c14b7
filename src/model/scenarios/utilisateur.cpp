// SPDX-License-Identifier: GPL-3.0-or-later
// A user's scenario: the rules record whose hooks call the user's object,
// and the functions behind its views (include/tessara/scenario.h). A view
// holds the model's object as an opaque pointer and the run's context; what
// it may change is what the built-in rules change.

#include "model/scenarios/utilisateur.h"

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <string_view>
#include <vector>

#include <tessara/scenario.h>

#include "base/compteurs_run.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "base/tirages.h"
#include "genetics/genes.h"
#include "model/groupe.h"
#include "model/population.h"

namespace tessara::noyau {

namespace ts = tessara::scenario;

namespace {

// Views carry the run's context as a bare address, and the cast back checks nothing: `r` must be
// the `&c` that one of the hook wrappers below put into the view.
const Contexte& run(const void* r) { return *static_cast<const Contexte*>(r); }
// The address must have been taken from an `Individu*` and not from a pointer to some other class.
// The wrappers pass `&i`, and `membre` returns the `Individu*` it listed.
const Individu& individu(const void* i) { return *static_cast<const Individu*>(i); }

// A group seen by a hook: its members listed on the first demand, without
// moving the group's cursor.
struct VueGroupe {
    // Not owned: the group is the model's, and the view lasts for one hook call or one record.
    Groupe* groupe;
    // The index a hook gives to `membre` is a rank in this list, which follows the group's own
    // order and is not refreshed during the call.
    std::vector<Individu*> membres;
    // An empty group leaves `membres` empty after the walk, so this flag, not the size, tells that
    // the walk was made.
    bool listes = false;
};

// The population seen by a record: its groups listed on the first demand.
struct VuePopulation {
    Population* population;
    // Needed because handing out a group also makes it the scenario's current group.
    const scenarios::Utilisateur* utilisateur;
    // Hooks receive the addresses of these elements, so the vector must not grow once the first
    // has been handed out.
    std::vector<VueGroupe> groupes;
    bool listes = false;
};

// One offer being resolved.
struct EchangeEnCours {
    // The record sits on the stack of `resout`, whose view passes its address to `repond` and
    // `compte`; it is gone when the resolution ends.
    Groupe* groupe;
    Individu* receveur;
    const Contexte* contexte;
};

// Being `[[noreturn]]`, it can close a function that returns a value, as after the switch in
// `champ`.
[[noreturn]] void refuse(const std::string& message, const std::string& detail) { erreur(message, detail); }

// Reads one field for a view. The number comes from the module's side, so a value the enumeration
// does not list falls out of the switch and ends in the error below.
int champ(const void* i, const void* r, int quel)
{
    const Individu& x = individu(i);
    const Contexte& c = run(r);
    switch (static_cast<ts::Champ>(quel)) {
    case ts::Champ::vitalite:
        return x.vitalite();
    case ts::Champ::age:
        return x.age;
    case ts::Champ::score:
        return x.score;
    case ts::Champ::male:
        return x.est_male(c.p, c.genes);
    case ts::Champ::groupe:
        // The number comes from the scenario's current group, not from the individual: it is right
        // only while that group is the one `x` belongs to, and 0 when none has been set.
        return c.utilisateur && c.utilisateur->groupe ? c.utilisateur->groupe->numero_groupe : 0;
    case ts::Champ::efficacite:
        return x.efficacite;
    case ts::Champ::coalition:
        return x.id_coalition;
    case ts::Champ::meilleur_recu:
        return x.meilleur_recu;
    case ts::Champ::reponses:
        // The count that `repond` below raises by one after each answer.
        return x.quota;
    case ts::Champ::rang:
        return x.rang;
    }
    refuse("scenario utilisateur : champ inconnu", std::to_string(quel));
}

// The only ways a view may alter an individual. Vitality and score go through the individual's own
// methods, as in the built-in scenarios; only the coalition is written directly.
void change(void* i, const void* r, int quel, int v)
{
    Individu& x = *static_cast<Individu*>(i);
    const Contexte& c = run(r);
    switch (static_cast<ts::Change>(quel)) {
    case ts::Change::ajoute_vitalite:
        x.ajoute_vitalite(v, 0, c.p);
        return;
    case ts::Change::fixe_score:
        // The last argument separates the two score changes: 1 replaces the score, 0 in the next
        // case adds to it.
        x.ajoute_score(v, 1);
        return;
    case ts::Change::ajoute_score:
        x.ajoute_score(v, 0);
        return;
    case ts::Change::fixe_coalition:
        x.id_coalition = v;
        return;
    case ts::Change::fixe_meilleur_recu:
        x.recu(v, 1);
        return;
    }
    refuse("scenario utilisateur : changement inconnu", std::to_string(quel));
}

// Loci are numbered from 1 on the module's side, which leaves 0 to say "absent": a gene found at
// index 2 gives 3. With `obligatoire` an absent gene ends the run instead.
int locus(const void* r, const char* nom, std::size_t taille, int obligatoire)
{
    const std::string_view n(nom, taille);
    const TableGenes& genes = run(r).genes;
    // An empty name is kept from matching a locus whose own name is empty. If two loci bear the
    // same name, the first wins.
    for (int l = 0; l < TableGenes::NB_LOCI; ++l)
        if (!n.empty() && genes.entrees[l].nom == n)
            return l + 1;
    if (obligatoire)
        refuse("scenario utilisateur : gene absent : " + std::string(n),
               "le scenario lit le gene \"" + std::string(n) + "\", qu'aucune cle locus1..locus7 ne declare");
    return 0;
}

// Back from the module's numbering to the table's: 3 gives 2. The 0 that `locus` returns for an
// absent optional gene is refused, so a hook has to test it before reading the gene.
int verifie_locus(int l)
{
    if (l < 1 || l > TableGenes::NB_LOCI)
        refuse("scenario utilisateur : locus " + std::to_string(l), "un locus va de 1 a 7");
    return l - 1;
}

// The context goes unused, but the parameter stays: the signature has to fit the slot in `HOTE`.
int gene(const void* i, const void*, int l) { return individu(i).genome.loci[verifie_locus(l)].valeur; }

int gene_max(const void* r, int l) { return run(r).genes.valeur_max(verifie_locus(l)); }

int actif(const void* i, const void*, int l) { return locus_actif(individu(i).genome, verifie_locus(l)) ? 1 : 0; }

// Listing the members on demand writes into the view even when the hook holds it as const. The
// cast is sound because the wrappers declare their `VueGroupe` objects non-const.
VueGroupe& vue(const void* g) { return *static_cast<VueGroupe*>(const_cast<void*>(g)); }

int taille(const void* g) { return vue(g).groupe->nombre; }
int numero(const void* g) { return vue(g).groupe->numero_groupe; }
double score_moyen(const void* g) { return vue(g).groupe->sc_moy; }
// A sum over the members, not a mean: a hook divides it by the group's size, and must allow for a
// size of 0.
double somme_gene(const void* g, const void*, int l) { return vue(g).groupe->stat_genes.somme(verifie_locus(l)); }

void* membre(void* g, int k)
{
    VueGroupe& v = vue(g);
    if (!v.listes) {
        Groupe& groupe = *v.groupe;
        // A caller may be in the middle of its own `premier`/`suivant` walk. The cursor is saved
        // here and put back after the listing, or that walk would lose its place.
        Maillon* curseur = groupe.courant();
        if (groupe.premier())
            do
                v.membres.push_back(groupe.membre());
            while (groupe.suivant());
        groupe.pointe(curseur);
        v.listes = true;
    }
    // With 3 members, 0 to 2 pass; -1 and 3 end the run.
    if (k < 0 || k >= static_cast<int>(v.membres.size()))
        refuse("scenario utilisateur : membre " + std::to_string(k),
               "le groupe a " + std::to_string(v.membres.size()) + " membres, numerotes a partir de 0");
    return v.membres[static_cast<std::size_t>(k)];
}

// The key comes as an address and a length, with no promise of a closing zero, hence the copy
// built from both. `trouve` carries the outcome apart from the value.
int parametre(const void* r, const char* cle, std::size_t taille, int* trouve)
{
    int v = 0;
    *trouve = Parametres::lit_cle(run(r).p.texte(), std::string(cle, taille), v, false);
    return v;
}

int libre(const void* r, int n) { return run(r).p.parametre(n); }
int libre_donne(const void* r, int n) { return run(r).p.parametre_present(n) ? 1 : 0; }

// Draws come from the run's one generator: an extra draw shifts those that follow. `releve` raises
// `en_releve` for the length of a record, and a draw asked for meanwhile is an error.
int tirage(const void* r, int n)
{
    if (const Contexte& c = run(r); c.utilisateur && c.utilisateur->en_releve)
        refuse("scenario " + std::to_string(c.utilisateur->numero) + " : tirage pendant un releve",
               "un releve observe la population sans rien tirer : enregistrer ou non ne change pas l'execution");
    if (n < 0)
        refuse("scenario utilisateur : tirage " + std::to_string(n), "un tirage se fait dans [0, n), n positif");
    return run(r).tirages.dans(n);
}

int annee(const void* r) { return run(r).compteurs.annee; }

int morts(const void* r) { return run(r).compteurs.nb_morts; }

// The characters belong to the run's gene table: the module must not free them, and must copy them
// if it wants to keep them.
const char* nom_gene(const void* r, int l) { return run(r).genes.entrees[verifie_locus(l)].nom.c_str(); }

// Asks the receiver for its answer to `montant`. No limit on answers is applied here, unlike
// scenarios 3 and 4 with `retours_max`: a hook that wants one reads the `reponses` field first.
int repond(void* e, int montant)
{
    auto& x = *static_cast<EchangeEnCours*>(e);
    if (!x.contexte->utilisateur->regles.reponse)
        refuse("scenario " + std::to_string(x.contexte->utilisateur->numero) + " : repond sans reponse",
               "l'echange demande une reponse au receveur, mais le scenario ne definit pas le crochet reponse");
    const int rendu = x.receveur->repond(x.contexte->p.scenario, montant, *x.contexte);
    // Counted after the answer, so a `reponse` hook that reads `reponses` sees only the earlier
    // ones: 2 during the third, counting from 0.
    ++x.receveur->quota;
    return rendu;
}

// Adds to the group's yearly totals. Each call counts as one exchange, so a resolution that calls
// it twice counts two, and one that never calls it leaves no trace in these figures.
void compte(void* e, std::int64_t gain_donneur, std::int64_t gain_receveur)
{
    auto& x = *static_cast<EchangeEnCours*>(e);
    cumule(x.groupe->gain_emetteur, gain_donneur);
    cumule(x.groupe->gain_recepteur, gain_receveur);
    ++x.groupe->nb_echanges;
}

void erreur_du_scenario(const void* r, const char* message, std::size_t taille)
{
    const Contexte& c = run(r);
    const std::string n = c.utilisateur ? std::to_string(c.utilisateur->numero) : "?";
    refuse("scenario " + n + " : " + std::string(message, taille), "erreur signalee par le scenario");
}

VuePopulation& vue_population(const void* p) { return *static_cast<VuePopulation*>(const_cast<void*>(p)); }

// Counts the groups and, on the first call, lists them; `groupe_de_population` relies on that. The
// population's cursor is put back as `membre` does for a group.
int nb_groupes(const void* p)
{
    VuePopulation& v = vue_population(p);
    if (!v.listes) {
        Population& pop = *v.population;
        Maillon* curseur = pop.courant();
        if (pop.premier())
            do
                v.groupes.push_back(VueGroupe{pop.groupe(), {}});
            while (pop.suivant());
        pop.pointe(curseur);
        v.listes = true;
    }
    return static_cast<int>(v.groupes.size());
}

// Has a side effect on `champ`: after asking for group 0 and then group 1, a member of group 0
// also reports group 1's number. Read the members' `groupe` before asking for the next group.
void* groupe_de_population(void* p, int k)
{
    VuePopulation& v = vue_population(p);
    const int n = nb_groupes(p);
    if (k < 0 || k >= n)
        refuse("scenario utilisateur : groupe " + std::to_string(k),
               "la population a " + std::to_string(n) + " groupes, numerotes a partir de 0");
    // Its members' `groupe` is its number from now on.
    v.utilisateur->groupe = v.groupes[static_cast<std::size_t>(k)].groupe;
    return &v.groupes[static_cast<std::size_t>(k)];
}

int effectif(const void* p) { return vue_population(p).population->effectif; }

// Filled by position, so the order must be that of `ts::Hote`. Neighbours such as `taille` and
// `numero`, or `annee` and `morts`, have the same signature: swapping them would compile and give
// hooks the wrong figure.
const ts::Hote HOTE = {
    ts::VERSION_INTERFACE,
    champ,
    change,
    locus,
    gene,
    gene_max,
    actif,
    taille,
    numero,
    score_moyen,
    somme_gene,
    membre,
    parametre,
    libre,
    libre_donne,
    tirage,
    annee,
    morts,
    nom_gene,
    repond,
    compte,
    erreur_du_scenario,
    nb_groupes,
    groupe_de_population,
    effectif,
};

// The type of the exception being handled, as the module's source names it
// ("int", "std::string"...).
std::string type_en_cours()
{
    // Has a meaning only inside a handler, which is where `appelle` calls it. Null when the
    // runtime knows no C++ type for the exception.
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (!t)
        return "inconnu";
    int statut = 0;
    // The demangled name is allocated with `malloc`, hence `std::free` as the deleter. If
    // demangling fails, the raw name is returned.
    std::unique_ptr<char, void (*)(void*)> nom(abi::__cxa_demangle(t->name(), nullptr, nullptr, &statut), std::free);
    return statut == 0 && nom ? std::string(nom.get()) : std::string(t->name());
}

// A hook's call: any exception it lets out (a C++ exception of the module,
// whatever its type, a Python exception with its traceback) is the run's
// fatal error, naming the scenario and the hook. A fatal error already under
// way passes, and so does the unwinding of a thread being ended.
template <class F>
auto appelle(const Contexte& c, const char* crochet, F&& f) -> decltype(f())
{
    // Made only when the hook failed: a hook is called millions of times.
    auto quel = [&] {
        const scenarios::Utilisateur& u = *c.utilisateur;
        return "scenario " + std::to_string(u.numero) + " (" + u.module + ") : " + crochet + " : ";
    };
    try {
        // Also serves the hooks that return nothing: returning a void call is allowed in a void
        // function.
        return f();
    } catch (const ErreurFatale&) {
        // Must come before the general handlers, which would report the error a second time as a
        // failure of the hook.
        throw;
    } catch (abi::__forced_unwind&) {
        // Thrown by the C library when a thread is cancelled or exits. Swallowing it in `catch
        // (...)` would abort the process, so it has to be thrown again.
        throw;
    } catch (const std::exception& e) {
        std::string quoi = e.what();
        // The title keeps the first line only, while the whole text goes into the detail. Without
        // a line break, `find` gives `npos` and the title is the full text.
        const std::string premiere = quoi.substr(0, quoi.find('\n'));
        refuse(quel() + premiere, quoi);
    } catch (...) {
        refuse(quel() + "exception de type " + type_en_cours(),
               "le crochet a laisse sortir une exception qui ne derive pas de std::exception");
    }
}

ts::Scenario& objet(const Contexte& c) { return *c.utilisateur->objet; }

// The hook's amount is kept in `offert` because the `a` that reaches `resout` has already had its
// cost and noise applied. The resolution's view shows both.
int offre(const Individu& i, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    const ts::Individu v(&HOTE, &c, &i);
    const int a = appelle(c, "offre", [&] { return objet(c).offre(v, r); });
    c.utilisateur->offert = a;
    return a;
}

// Same slot in the record as `offre`, but the hook also sees the receiver. `partenaire_en_cours`
// must have named it for this very offer, or the hook would judge an earlier partner.
int offre_a(const Individu& i, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    const ts::Individu v(&HOTE, &c, &i);
    const ts::Individu w(&HOTE, &c, c.utilisateur->partenaire);
    const int a = appelle(c, "offre_a", [&] { return objet(c).offre_a(v, w, r); });
    c.utilisateur->offert = a;
    return a;
}

// Turns the rank chosen by the hook into a member; any negative rank means no exchange this round.
// The view is new at each call, so the group is walked again for each choice that is made.
Individu* partenaire(Groupe& g, Individu& p, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    VueGroupe vg{&g, {}};
    const ts::Groupe vue(&HOTE, &c, &vg);
    const ts::Individu v(&HOTE, &c, &p);
    const int k = appelle(c, "choisit_partenaire", [&] { return objet(c).choisit_partenaire(v, vue, r); });
    if (k < 0)
        return nullptr;
    // Lists the members if the hook has not, and refuses a rank past the end.
    auto* q = static_cast<Individu*>(membre(&vg, k));
    if (q == &p)
        refuse("scenario " + std::to_string(c.utilisateur->numero) + " : choisit_partenaire : l'individu lui-meme",
               "le partenaire choisi est un autre membre du groupe (ou -1 : aucun echange)");
    return q;
}

int reponse(const Individu& i, int montant, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    const ts::Individu v(&HOTE, &c, &i);
    return appelle(c, "reponse", [&] { return objet(c).reponse(v, montant, r); });
}

// `offert` is that of the latest offer, so the offer and its resolution must follow each other
// with no other offer in between.
void resout(Groupe& g, Individu& p, Individu& q, int a, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    EchangeEnCours e{&g, &q, &c};
    ts::Echange v(&HOTE, &c, &e, &p, &q, a, c.utilisateur->offert);
    appelle(c, "resolution", [&] { objet(c).resolution(v, r); });
}

void debut_annee(Individu& i, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    ts::Membre v(&HOTE, &c, &i);
    appelle(c, "debut_annee", [&] { objet(c).debut_annee(v, r); });
}

void fin_annee(Groupe& g, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    VueGroupe vg{&g, {}};
    ts::Groupe v(&HOTE, &c, &vg);
    appelle(c, "fin_annee", [&] { objet(c).fin_annee(v, r); });
}

int bonus_individuel(const Individu& i, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    const ts::Individu v(&HOTE, &c, &i);
    return appelle(c, "bonus_individuel", [&] { return objet(c).bonus_individuel(v, r); });
}

// The view needs a non-const group because listing its members moves the cursor, which is then put
// back.
int bonus_de_groupe(const Groupe& g, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    VueGroupe vg{const_cast<Groupe*>(&g), {}};
    const ts::Groupe v(&HOTE, &c, &vg);
    return appelle(c, "bonus_de_groupe", [&] { return objet(c).bonus_de_groupe(v, r); });
}

bool accepte(const Individu& i, const Individu& autre, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    const ts::Individu v(&HOTE, &c, &i);
    const ts::Individu w(&HOTE, &c, &autre);
    return appelle(c, "accepte", [&] { return objet(c).accepte(v, w, r); });
}

int enfants_en_plus(const Individu& i, float score_moyen, const Contexte& c)
{
    ts::Run r(&HOTE, &c);
    const ts::Individu v(&HOTE, &c, &i);
    return appelle(c, "enfants_en_plus", [&] { return objet(c).enfants_en_plus(v, score_moyen, r); });
}

} // namespace

// Lets the hook fill one value per declared column, in an array that starts at 0: a column it
// leaves alone records 0. The hook gets the bare address without a size, so it must not write past
// its own columns.
std::vector<int> scenarios::releve(const Utilisateur& u, Population& population, const Contexte& c)
{
    std::vector<int> valeurs(u.colonnes.size(), 0);
    ts::Run r(&HOTE, &c);
    VuePopulation vp{&population, &u, {}};
    const ts::Population v(&HOTE, &c, &vp);
    // Saved because `groupe_de_population` changes the current group as the hook goes through the
    // population.
    const Groupe* groupe = u.groupe;
    u.en_releve = true;
    struct Fin {
        const Utilisateur& u;
        const Groupe* groupe;
        // Done in a destructor so that the flag and the current group are restored even when the
        // hook fails and an exception leaves this function.
        ~Fin()
        {
            u.en_releve = false;
            u.groupe = groupe;
        }
    } fin{u, groupe};
    appelle(c, "releve", [&] { objet(c).releve(v, r, valeurs.data()); });
    return valeurs;
}

const scenarios::Regles& scenarios::regles_utilisateur(const Utilisateur& u) { return u.regles; }

// Keeps the address only: the group has to outlive its use by `champ`.
void scenarios::groupe_en_cours(const Utilisateur& u, const Groupe& g) { u.groupe = &g; }

void scenarios::partenaire_en_cours(const Utilisateur& u, const Individu& q) { u.partenaire = &q; }

// Builds the scenario's record from the hooks the object says it defines. The others stay null,
// which the model takes as "no rule", so an undefined hook costs no call into the module.
std::unique_ptr<scenarios::Utilisateur> scenarios::fait_utilisateur(std::shared_ptr<ts::Scenario> objet, int numero,
                                                                    std::string nom, std::string module,
                                                                    std::string version_module)
{
    // One bit per hook. A set with `OFFRE` but not `RESOLUTION` is refused at once, before any
    // year is lived.
    const unsigned k = objet->crochets();
    if ((k & (ts::OFFRE | ts::OFFRE_A)) && !(k & ts::RESOLUTION))
        erreur("scenario " + std::to_string(numero) + " (" + module + ") : offre sans resolution",
               "un scenario qui fait des offres dit ce qu'elles produisent (crochet resolution)");
    auto u = std::make_unique<Utilisateur>();
    Regles& r = u->regles;
    if (k & ts::OFFRE)
        r.offre = offre;
    // Tested after `OFFRE` and written to the same slot: when both bits are set, `offre_a` is the
    // one called.
    if (k & ts::OFFRE_A)
        r.offre = offre_a;
    if (k & ts::CHOIX_PARTENAIRE)
        r.partenaire = partenaire;
    // During the rounds a user's hooks see only the two partners (the
    // exchange's views) and move no one: with the built-in partner draw, the
    // rounds may read the members and their coalitions by rank.
    r.resout_entre_les_deux = !(k & ts::CHOIX_PARTENAIRE);
    if (k & ts::REPONSE)
        r.reponse = reponse;
    // Copied once: changing the object's setting later has no effect on the run.
    r.partenaire_de_coalition = objet->partenaires_de_coalition;
    if (k & ts::RESOLUTION)
        r.resout = resout;
    if (k & ts::DEBUT_ANNEE)
        r.debut_annee = debut_annee;
    if (k & ts::FIN_ANNEE)
        r.fin_annee = fin_annee;
    if (k & ts::BONUS_INDIVIDUEL)
        r.bonus_individuel = bonus_individuel;
    if (k & ts::BONUS_DE_GROUPE)
        r.bonus_de_groupe = bonus_de_groupe;
    if (k & ts::ACCEPTE)
        r.accepte = accepte;
    if (k & ts::ENFANTS_EN_PLUS)
        r.enfants_en_plus = enfants_en_plus;
    // Only a scenario of version 2 or later sets this bit: an older one's
    // object has no `colonnes` to ask.
    if (k & ts::RELEVE)
        for (ts::Colonne& col : objet->colonnes())
            u->colonnes.push_back({std::move(col.nom), "", std::move(col.sens)});
    // Moved only now, since the lines above still read through `objet`, which is null afterwards.
    u->objet = std::move(objet);
    u->numero = numero;
    u->nom = std::move(nom);
    u->module = std::move(module);
    u->version_module = std::move(version_module);
    return u;
}

} // namespace tessara::noyau
