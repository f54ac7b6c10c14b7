// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/pilote.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "model/population.h"
#include "run/aide.h"
#include "run/modules.h"
#include "run/tables.h"
#include "base/compteurs_run.h"
#include "base/erreur.h"
#include "base/ligne_commande.h"
#include "base/parametres.h"
#include "output/lien_fenetre.h"

namespace tessara::noyau {

namespace {

// The program's run, and its installation on the main thread, between
// `initialise` and `termine`.
std::unique_ptr<Simulation> la_simulation;
std::unique_ptr<Simulation::GardeSecours> sa_garde;

// A progress line on a terminal, at most a few times a second.
void montre_progression(bool fin)
{
    static const bool terminal = ::isatty(2) == 1;
    static auto derniere = std::chrono::steady_clock::time_point{};
    if (!terminal)
        return;
    auto maintenant = std::chrono::steady_clock::now();
    if (!fin && maintenant - derniere < std::chrono::milliseconds(200))
        return;
    derniere = maintenant;
    if (!la_simulation)
        return;
    const Parametres& p = la_simulation->parametres();
    Population* population = population_courante();
    std::fprintf(stderr, "\rannee %d / %d   effectif %d   ", la_simulation->annee(), p.nb_periodes_de_vie,
                 population ? population->effectif : 0);
    if (fin)
        std::fputc('\n', stderr);
}

// A headless run asked to stop (Ctrl+C, or a batch system's SIGTERM) ends
// like a completed one, so that no recorded line is lost. A second request
// does not wait for the year to end: the lines recorded so far are written
// whole, as on a fatal error, and the process ends at once.
volatile std::sig_atomic_t signal_recu = 0;

void demande_arret(int signal)
{
    if (signal_recu) {
        static const char texte[] = "tessara: second arret demande, fin immediate; lignes enregistrees gardees\n";
        (void)!::write(2, texte, sizeof texte - 1);
        sauvetage_et_sortie(128 + signal);
    }
    signal_recu = signal;
}

constexpr int SIGNAUX_D_ARRET[] = {SIGINT, SIGTERM, SIGUSR1};

// The command that continues a run stopped here, with the module it was
// given (its checkpoint is refused without it).
std::string commande_pour_continuer(const std::string& module, const std::string& reprise)
{
    return module.empty() ? "tessara --resume " + reprise
                          : "tessara --scenario-module " + module + " --resume " + reprise;
}

// A stop asked before the run computed its first year: nothing to keep. A
// new run leaves its files as they were; a continued one its checkpoint.
int arret_avant_la_premiere_annee(const std::string& module, const std::string& reprise)
{
    std::fprintf(stderr, "tessara: arret demande (signal %d) avant la premiere annee: rien n'a ete calcule; ",
                 static_cast<int>(signal_recu));
    if (reprise.empty())
        std::fputs("fichiers laisses tels quels\n", stderr);
    else
        std::fprintf(stderr, "pour continuer: %s\n", commande_pour_continuer(module, reprise).c_str());
    return 128 + signal_recu;
}

// The run made, a stop asked meanwhile: it ends without writing.
int abandonne_le_run(const std::string& module, const std::string& reprise)
{
    la_simulation->abandonne();
    sa_garde.reset();
    la_simulation.reset();
    return arret_avant_la_premiere_annee(module, reprise);
}

} // namespace

void installe_arret()
{
    struct sigaction action {};
    action.sa_handler = demande_arret;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : SIGNAUX_D_ARRET)
        ::sigaction(s, &action, nullptr);
}

std::string nom_de_base(const std::string& argument)
{
    // Only the file name is cut at its first '.': "./exp1.tso" is "./exp1".
    std::string::size_type barre = argument.rfind('/');
    std::string dossier = barre == std::string::npos ? "" : argument.substr(0, barre + 1);
    std::string fichier = barre == std::string::npos ? argument : argument.substr(barre + 1);
    std::string::size_type debut = fichier.find_first_not_of('.');
    if (debut == std::string::npos)
        return dossier + "tessara";
    std::string::size_type fin = fichier.find('.', debut);
    return dossier + fichier.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
}

int compteur_convergence() { return la_simulation ? la_simulation->compteur_convergence() : 0; }

Simulation* simulation_courante() { return la_simulation.get(); }

Population* population_courante() { return la_simulation ? la_simulation->population() : nullptr; }

int initialise(const std::string& nom_base)
{
    auto parametres = std::make_unique<Parametres>(nom_base + ".tso");
    if (drapeau_erreur)
        return 0;
    la_simulation = std::make_unique<Simulation>(std::move(parametres), nom_base);
    sa_garde = std::make_unique<Simulation::GardeSecours>(*la_simulation);
    return 1 - drapeau_erreur;
}

int reprend(const std::string& chemin, const std::string& parametres)
{
    std::unique_ptr<Parametres> changes;
    if (!parametres.empty()) {
        changes = std::make_unique<Parametres>(parametres);
        if (drapeau_erreur)
            return 0;
    }
    la_simulation = Simulation::reprend(chemin, std::move(changes));
    sa_garde = std::make_unique<Simulation::GardeSecours>(*la_simulation);
    return 1 - drapeau_erreur;
}

int etape(int mode) { return la_simulation ? la_simulation->etape(mode) : -1; }

Bilan termine()
{
    Bilan bilan = la_simulation->termine();
    // A run without its log still did all its work: said, not an error.
    if (bilan.journal_absent)
        std::fputs("tessara: journal non ecrit: 'tessara.mem' n'existe pas "
                   "(pour garder un journal des executions: touch tessara.mem)\n",
                   stderr);
    sa_garde.reset();
    la_simulation.reset();
    return bilan;
}

namespace {

// `--colonnes`: the columns the run of `base` would record, from its
// parameter file read as the run reads it. A refused file is reported on
// stderr (status 1) and, as every answer to an option, creates nothing.
int montre_colonnes(const std::string& base)
{
    ErreursEnExceptions sans_journal;
    try {
        const Parametres p(base + ".tso");
        std::fputs(texte_colonnes(Simulation::colonnes(p)).c_str(), stdout);
        return SORTIE_SUCCES;
    } catch (const ErreurFatale& e) {
        std::fputs(e.rapport.c_str(), stderr);
        return SORTIE_ERREUR;
    }
}

} // namespace

int tessara_main(int argc, char** argv)
{
    // A stop asked from now on is kept until the run can act on it.
    installe_arret();
    // Answered before anything is created.
    const LigneCommande ligne = analyse_ligne(
        argc, argv,
        {{"--colonnes", false}, {"--cles", false}, {"--resume", true}, {"--checkpoint-every", true}, {"--scenario-module", true}, {"--individus", true}});
    if (!ligne.erreur.empty())
        return erreur_usage(stderr, "tessara", ligne.erreur, USAGE_TESSARA);
    int tous_les = 0;
    if (auto it = ligne.options.find("--checkpoint-every"); it != ligne.options.end()) {
        const std::string& v = it->second;
        char* fin = nullptr;
        const long n = std::strtol(v.c_str(), &fin, 10);
        if (v.empty() || *fin != '\0' || n <= 0 || n > 1000000000)
            return erreur_usage(stderr, "tessara", "--checkpoint-every attend un nombre d'annees positif, pas '" + v + "'",
                                USAGE_TESSARA);
        tous_les = static_cast<int>(n);
    }
    int individus = 0;
    if (auto it = ligne.options.find("--individus"); it != ligne.options.end()) {
        const std::string& v = it->second;
        char* fin = nullptr;
        const long n = std::strtol(v.c_str(), &fin, 10);
        if (v.empty() || *fin != '\0' || n <= 0 || n > 1000000000)
            return erreur_usage(stderr, "tessara", "--individus attend un nombre d'annees positif, pas '" + v + "'",
                                USAGE_TESSARA);
        individus = static_cast<int>(n);
    }
    if (ligne.aide || ligne.version) {
        std::fputs(ligne.aide ? AIDE_TESSARA : texte_version("tessara").c_str(), stdout);
        return SORTIE_SUCCES;
    }
    if (ligne.options.count("--cles")) {
        std::fputs(texte_cles().c_str(), stdout);
        return SORTIE_SUCCES;
    }

    // The user's scenarios, before anything is read or written: a module
    // that cannot be used stops the program here.
    std::string module;
    if (auto it = ligne.options.find("--scenario-module"); it != ligne.options.end()) {
        if (ligne.fois.at("--scenario-module") > 1)
            return erreur_usage(stderr, "tessara",
                                "--scenario-module une seule fois (un module enregistre autant de scenarios qu'il veut)",
                                USAGE_TESSARA);
        if (it->second.empty())
            return erreur_usage(stderr, "tessara", "--scenario-module attend le chemin d'un module", USAGE_TESSARA);
        charge_module(it->second);
        module = it->second;
    }

    std::string base = ligne.arguments.empty() ? "tessara" : nom_de_base(ligne.arguments[0]);
    if (ligne.options.count("--colonnes"))
        return montre_colonnes(base);
    const auto option_reprise = ligne.options.find("--resume");
    const bool en_reprise = option_reprise != ligne.options.end();
    if (signal_recu)
        return arret_avant_la_premiere_annee(module, en_reprise ? option_reprise->second : "");
    if (en_reprise) {
        if (!reprend(option_reprise->second, ligne.arguments.empty() ? "" : ligne.arguments[0]))
            return SORTIE_ERREUR;
        base = la_simulation->nom_base();
        if (const std::string retour = la_simulation->retour_en_arriere(); !retour.empty())
            std::fprintf(stderr, "tessara: %s\n", retour.c_str());
    } else if (!initialise(base)) {
        return SORTIE_ERREUR;
    }
    const std::string reprise = la_simulation->chemin_reprise();

    if (individus > 0) {
        la_simulation->ecrit_individus_tous_les(individus);
        if (drapeau_erreur)
            return SORTIE_ERREUR;
    }

    if (la_simulation->lien_fenetre().fenetre_active()) {
        // The window's run stops as any program does on these signals (a
        // request already taken ends it here, having computed nothing).
        sigset_t signaux, avant;
        sigemptyset(&signaux);
        for (int s : SIGNAUX_D_ARRET)
            sigaddset(&signaux, s);
        ::sigprocmask(SIG_BLOCK, &signaux, &avant);
        if (signal_recu) {
            ::sigprocmask(SIG_SETMASK, &avant, nullptr);
            return abandonne_le_run(module, en_reprise ? reprise : "");
        }
        for (int s : SIGNAUX_D_ARRET)
            std::signal(s, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &avant, nullptr);
        // The user ended the run (Quit): a success, like a headless run's end.
        la_simulation->lien_fenetre().lance(0);
        termine();
        return SORTIE_SUCCES;
    }

    // Headless: the same yearly step, driven by a plain loop, once the run
    // is made (a stop asked while it was made ends it here).
    if (signal_recu)
        return abandonne_le_run(module, en_reprise ? reprise : "");
    int resultat;
    do {
        resultat = etape(1);
        montre_progression(false);
        if (tous_les > 0 && resultat != -1 && resultat != 2 && !signal_recu &&
            (la_simulation->annee() + 1) % tous_les == 0)
            la_simulation->ecrit_reprise(reprise);
    } while (resultat != 2 && resultat != -1 && !signal_recu);
    montre_progression(true);
    // A run whose years are all computed is complete, whenever a stop
    // request came: there is nothing to go on with. Otherwise the loop
    // ended on the request.
    const bool complet = resultat == 2 || resultat == -1 || la_simulation->fin_atteinte();
    const int arret = complet ? 0 : static_cast<int>(signal_recu);
    // Stopped by a signal, or at its end when asked for checkpoints: the run
    // can go on from here (a later limit, or after a batch system's limit).
    if (resultat != -1 && (arret || tous_les > 0))
        la_simulation->ecrit_reprise(reprise);
    const int derniere_annee = la_simulation->annee();
    const char* raison = arret                           ? "arret demande"
                         : resultat == -1                ? "population eteinte"
                         : la_simulation->fin_atteinte() ? "limite des annees"
                                                         : "convergence";
    const Bilan bilan = termine();
    std::printf("tessara: %d annees, fin: %s; ecrit: %s.tsd, %s, %d image%s\n", derniere_annee, raison,
                base.c_str(), bilan.journal_ecrit ? "journal tessara.mem" : "pas de journal", bilan.images,
                bilan.images > 1 ? "s" : "");
    std::fflush(stdout);
    if (arret) {
        std::fprintf(stderr,
                     "tessara: arret demande (signal %d) apres l'annee %d, fichiers complets; pour continuer: "
                     "%s\n",
                     arret, derniere_annee, commande_pour_continuer(module, reprise).c_str());
        return 128 + arret;
    }
    if (signal_recu)
        std::fprintf(stderr,
                     "tessara: arret demande (signal %d) une fois toutes les annees calculees: le run est complet, "
                     "fichiers complets\n",
                     static_cast<int>(signal_recu));
    return SORTIE_SUCCES;
}

} // namespace tessara::noyau
