#include "run/pilote.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "genetics/table_genes.h"
#include "model/population.h"
#include "output/journal.h"
#include "output/sauvegarde.h"
#include "output/stockage.h"
#include "run/aleatoire.h"
#include "run/aide.h"
#include "run/erreur.h"
#include "run/ligne_commande.h"
#include "run/parametres.h"
#include "run/trace.h"

namespace {

// The run's objects. None is destroyed at exit except through `termine`:
// their destructors write the run's files.
Parametres* le_parametres = nullptr;
std::unique_ptr<Trace> la_trace; // the display link lives until the process ends
Stockage* le_stockage = nullptr;
Population* la_population = nullptr;
Sauvegarde* le_photographe = nullptr;
int convergence_courante = 0;

// Share of the population in the middle state of locus 1 that counts as
// converged, in percent.
constexpr int SEUIL_CONVERGENCE = 95;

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
    std::fprintf(stderr, "\rannee %d / %d   effectif %d   ", le_parametres->annee, le_parametres->nb_periodes_de_vie,
                 la_population ? la_population->effectif : 0);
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

} // namespace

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


int compteur_convergence() { return convergence_courante; }

Population* population_courante() { return la_population; }

int initialise(const std::string& nom_base)
{
    le_parametres = new Parametres(nom_base + ".tso");
    installe_parametres(le_parametres);
    if (drapeau_erreur)
        return 0;
    // Refused before any run file is touched.
    if (le_parametres->taille_max_de_groupe <= 0)
        erreur(MESSAGE_TAILLE_GROUPE);

    la_trace = std::make_unique<Trace>(nom_base, le_parametres->niveau_affichage);
    installe_trace(la_trace.get());
    la_trace->fixe_periode(le_parametres->aff_periode, 1);

    le_stockage = new Stockage(nom_base + ".tsd");
    installe_stockage(le_stockage);
    if (drapeau_erreur)
        return 0;
    le_stockage->regle_periode(le_parametres->sauve_periode);

    const std::uint32_t graine =
        le_parametres->graine_donnee ? static_cast<std::uint32_t>(le_parametres->graine) : graine_horloge();
    seme(graine);
    std::printf("graine %u\n", graine);
    std::fflush(stdout);

    table_genes.declare();
    le_parametres->annee_suivante();
    la_population = new Population(le_parametres->taille_max_population);
    la_trace->nomme_courbes(Population::noms_courbes());

    le_photographe = new Sauvegarde();
    le_photographe->regle_periode(le_parametres->photo_periode);
    installe_photographe(le_photographe);
    return 1 - drapeau_erreur;
}

int etape(int mode)
{
    if (drapeau_erreur)
        return -1;
    if (mode == 3) {
        la_population->prend_photo(1);
        return 0;
    }
    if (mode != 0 && le_parametres->fin_atteinte())
        return 2;
    le_parametres->annee_suivante();
    if (!la_population->une_annee())
        return -1;

    const int milieu = la_population->stat_genes.compte(1, 0);
    if (static_cast<long long>(milieu) * 100 / (la_population->effectif + 1) >= SEUIL_CONVERGENCE)
        ++convergence_courante;
    else
        convergence_courante = 0;
    if (le_parametres->convergence != 0 && convergence_courante > le_parametres->convergence)
        return 2;
    return mode;
}

Bilan termine()
{
    delete la_population;
    la_population = nullptr;
    Bilan bilan;
    bilan.journal_ecrit = consigne_parametres(*le_parametres);
    delete le_parametres;
    le_parametres = nullptr;
    delete le_stockage;
    installe_stockage(nullptr);
    le_stockage = nullptr;
    bilan.images = le_photographe->images_ecrites();
    delete le_photographe;
    installe_photographe(nullptr);
    le_photographe = nullptr;
    return bilan;
}

int tessara_main(int argc, char** argv)
{
    // Answered before anything is created.
    const LigneCommande ligne = analyse_ligne(argc, argv, {});
    if (!ligne.erreur.empty())
        return erreur_usage(stderr, "tessara", ligne.erreur, USAGE_TESSARA);
    if (ligne.aide || ligne.version) {
        std::fputs(ligne.aide ? AIDE_TESSARA : texte_version("tessara").c_str(), stdout);
        return SORTIE_SUCCES;
    }

    const std::string base = ligne.arguments.empty() ? "tessara" : nom_de_base(ligne.arguments[0]);
    if (!initialise(base))
        return SORTIE_ERREUR;

    if (trace().fenetre_active()) {
        // The user ended the run (Quit): a success, like a headless run's end.
        trace().lance(0);
        termine();
        return SORTIE_SUCCES;
    }

    // Headless: the same yearly step, driven by a plain loop.
    std::signal(SIGINT, demande_arret);
    std::signal(SIGTERM, demande_arret);
    int resultat;
    do {
        resultat = etape(1);
        montre_progression(false);
    } while (resultat != 2 && resultat != -1 && !signal_recu);
    montre_progression(true);
    const int derniere_annee = parametres().annee;
    const char* raison = signal_recu                     ? "arret demande"
                         : resultat == -1                ? "population eteinte"
                         : parametres().fin_atteinte()   ? "limite des annees"
                                                         : "convergence";
    const Bilan bilan = termine();
    std::printf("tessara: %d annees, fin: %s; ecrit: %s.tsd, %s, %d image%s\n", derniere_annee, raison,
                base.c_str(), bilan.journal_ecrit ? "journal tessara.mem" : "pas de journal", bilan.images,
                bilan.images > 1 ? "s" : "");
    std::fflush(stdout);
    if (signal_recu) {
        std::fprintf(stderr, "tessara: arret demande (signal %d) apres l'annee %d, fichiers complets\n",
                     static_cast<int>(signal_recu), derniere_annee);
        return 128 + signal_recu;
    }
    return 0;
}
