// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/modules.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include <tessara/scenario.h>

#include "base/erreur.h"

namespace tessara::noyau {

namespace ts = tessara::scenario;

namespace {

// Guards catalogue. charge_module takes it only once the module's own code has run, and holds it
// from the first number check to the merge.
std::mutex verrou;
std::map<int, std::shared_ptr<const ScenarioEnregistre>> catalogue;

// What a module's entry point fills: its scenarios, kept until the module
// has registered them all without fault.
class Inscription : public ts::Module {
public:
    ~Inscription() override = default;
    struct Entree {
        int numero;
        std::string nom;
        std::shared_ptr<ts::Scenario> objet;
    };
    std::vector<Entree> entrees;

protected:
    // The name comes with its length and is copied, so it need not end in a null byte or outlive
    // the call. Numbers and objects are checked later, in charge_module.
    void ajoute(int numero, const char* nom, std::size_t taille, std::shared_ptr<ts::Scenario> s) override
    {
        entrees.push_back({numero, std::string(nom, taille), std::move(s)});
    }
};

} // namespace

void charge_module(const std::string& chemin)
{
    // A name without '/' would be looked for in the system's library path:
    // the module given is the file named, from the current directory.
    const std::string fichier = chemin.find('/') == std::string::npos ? "./" + chemin : chemin;
    // Never closed: the scenarios' objects and code live as long as the
    // process.
    void* module = ::dlopen(fichier.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes an unresolved symbol fail here instead of in mid-run; RTLD_LOCAL lets several
    // modules define the same two entry points without clashing.
    if (!module) {
        const char* raison = ::dlerror();
        erreur("module de scenarios illisible : " + chemin, raison ? raison : "dlopen a echoue");
    }
    // dlsym looks for these plain names, so a module must export both with C linkage. The casts
    // assert the signatures; nothing checks them.
    auto version = reinterpret_cast<int (*)()>(::dlsym(module, "tessara_scenario_interface"));
    auto inscrit = reinterpret_cast<void (*)(ts::Module&)>(::dlsym(module, "tessara_scenario_module"));
    if (!version || !inscrit)
        erreur("module de scenarios sans point d'entree : " + chemin,
               "un module de scenarios definit tessara_scenario_interface et tessara_scenario_module "
               "(la macro TESSARA_MODULE de <tessara/scenario.h>)");
    // Asked before inscrit runs, because that call already passes a ts::Module across the
    // interface whose version is compared here.
    const int v = version();
    if (v < ts::PREMIERE_VERSION || v > ts::VERSION_INTERFACE)
        erreur("module de scenarios d'une autre interface : " + chemin,
               "construit pour l'interface de scenarios version " + std::to_string(v) + ", ce tessara a la version " +
                   std::to_string(ts::VERSION_INTERFACE) + " : reconstruisez le module avec le paquet installe");
    Inscription inscription;
    inscrit(inscription);
    const std::string nom = inscription.nom ? inscription.nom : "";
    const std::string version_module = inscription.version ? inscription.version : "";
    if (inscription.entrees.empty())
        erreur("module de scenarios vide : " + chemin, "le module n'enregistre aucun scenario");
    std::lock_guard garde(verrou);
    // Filled first and merged at the end, so a module enters whole or not at all: with scenarios
    // 100 and 1000, 100 is staged, 1000 is refused, and catalogue receives neither.
    std::map<int, std::shared_ptr<const ScenarioEnregistre>> nouveaux;
    for (auto& e : inscription.entrees) {
        if (e.numero < ts::PREMIER_NUMERO || e.numero > ts::DERNIER_NUMERO)
            erreur("module de scenarios " + nom + " : scenario " + std::to_string(e.numero),
                   "un scenario d'utilisateur prend un numero de 100 a 999 (0 a 7 sont ceux de tessara)");
        // catalogue holds the numbers of earlier modules, nouveaux those of this one, so a module
        // that uses 120 twice is refused too. After these counts, operator[] finds an entry and
        // inserts none.
        if (catalogue.count(e.numero) || nouveaux.count(e.numero)) {
            const auto& deja = catalogue.count(e.numero) ? catalogue[e.numero] : nouveaux[e.numero];
            erreur("module de scenarios " + nom + " : scenario " + std::to_string(e.numero) + " deja enregistre",
                   "deja enregistre par le module " + deja->module + " (" + deja->nom + ")");
        }
        if (!e.objet)
            erreur("module de scenarios " + nom + " : scenario " + std::to_string(e.numero) + " sans objet");
        nouveaux[e.numero] = std::make_shared<const ScenarioEnregistre>(
            ScenarioEnregistre{e.numero, e.nom, std::move(e.objet), nom, version_module});
    }
    // Moves the entries without copying them. merge would leave a number already present behind in
    // nouveaux, but the loop has ruled that out.
    catalogue.merge(nouveaux);
}

std::shared_ptr<const ScenarioEnregistre> scenario_enregistre(int numero)
{
    // The shared_ptr is copied under the lock, so the caller can go on using the entry after its
    // release.
    std::lock_guard garde(verrou);
    auto it = catalogue.find(numero);
    return it == catalogue.end() ? nullptr : it->second;
}

std::string pour_donner_le_scenario(const std::string& module, const std::string& reprise)
{
    const std::string python = "python:";
    if (module.rfind(python, 0) == 0) {
        // Keeps what follows the last '.' or ':': "python:regles.Foret" gives Foret, and so does
        // "python:Foret", since the prefix itself ensures a match.
        const std::string classe = module.substr(module.find_last_of(".:") + 1);
        return "un scenario Python se donne a son run en Python : tessara.Simulation.load(\"" + reprise +
               "\", scenario=" + classe + "())";
    }
    // Errors turned into exceptions are taken as the sign of an embedding program, which gives an
    // object instead of loading a module.
    if (erreurs_en_exceptions())
        return std::string("un scenario a partir de 100 est l'objet donne au run : en Python ") +
               (reprise.empty() ? "tessara.Simulation(..., scenario=UnScenario())"
                                : "tessara.Simulation.load(\"" + reprise + "\", scenario=UnScenario())") +
               ", en C++ le ScenarioUtilisateur de la Simulation (docs/scenarios.md)";
    if (reprise.empty())
        return "un scenario a partir de 100 vient d'un module: tessara --scenario-module MODULE.so FICHIER.tso "
               "(docs/scenarios.md)";
    return "tessara --scenario-module MODULE.so --resume " + reprise;
}

std::unique_ptr<scenarios::Utilisateur> utilisateur_du_run(int numero, const ScenarioEnregistre* propre)
{
    // Keeps the catalogue's entry alive for the whole call, as propre is then only a raw pointer
    // to it. With a run's own object it stays null.
    std::shared_ptr<const ScenarioEnregistre> enregistre;
    if (!propre) {
        enregistre = scenario_enregistre(numero);
        propre = enregistre.get();
    }
    if (!propre)
        erreur("scenario " + std::to_string(numero) + " : aucun module ne l'enregistre",
               pour_donner_le_scenario("", ""));
    return scenarios::fait_utilisateur(propre->objet, numero, propre->nom, propre->module, propre->version_module);
}

} // namespace tessara::noyau
