// SPDX-License-Identifier: GPL-3.0-or-later
// One headless run of an example with its population cap and group size
// changed, timed from the first year on; the measure behind bench/peers.sh
// and bench/echelle.sh.
//   tessara_mesure EXAMPLE.tso POPULATION GROUP_SIZE YEARS [WARMUP_YEARS]
// GROUP_SIZE 0 keeps the example's. Warm-up years (the population reaching
// its cap) are run first and left out of the figures, except with 0, where
// the founders' creation counts too (as the peer's does).
// Prints one line of name=value pairs: years, seconds (processor time of the
// process, which a machine shared with other work disturbs far less than the
// wall clock; wall_seconds too), evaluations (born and scored individuals:
// deaths plus survivors), individual-years, peak RSS.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

#include "model/population.h"
#include "base/compteurs_run.h"
#include "base/parametres.h"
#include "run/pilote.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

void ecrit_parametres(const std::string& exemple, int population, int groupe)
{
    std::ifstream f(exemple);
    if (!f) {
        std::fprintf(stderr, "tessara_mesure: cannot read %s\n", exemple.c_str());
        std::exit(2);
    }
    std::stringstream s;
    s << f.rdbuf();
    std::string texte = s.str();
    auto remplace = [&](const std::string& cle, int valeur) {
        std::string motif = "(^|\n)";
        motif.append(cle).append(" [^\n]*");
        std::string ligne = "$1";
        ligne.append(cle).append(" ").append(std::to_string(valeur));
        texte = std::regex_replace(texte, std::regex(motif), ligne);
    };
    remplace("taille_max_population", population);
    if (groupe > 0)
        remplace("taille_max_de_groupe", groupe);
    remplace("nb_periodes_de_vie", 100000000);
    remplace("photo_periode", 0);
    remplace("niveau_affichage", 0);
    remplace("convergence", 0);
    std::ofstream("mesure.tso") << texte;
    std::ofstream("tessara.mem");
}

long long evaluations()
{
    return simulation_courante()->compteurs().nb_morts + population_courante()->effectif;
}

double processeur()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: tessara_mesure EXAMPLE.tso POPULATION GROUP_SIZE YEARS [WARMUP_YEARS]\n");
        return 2;
    }
    const std::string exemple = fs::absolute(argv[1]).string();
    const int population = std::atoi(argv[2]);
    const int groupe = std::atoi(argv[3]);
    const int annees = std::atoi(argv[4]);
    const int chauffe = argc > 5 ? std::atoi(argv[5]) : 0;

    std::string modele = (fs::temp_directory_path() / "tessara-mesure-XXXXXX").string();
    if (!::mkdtemp(modele.data()))
        return 2;
    fs::current_path(modele);
    ecrit_parametres(exemple, population, groupe);

    using horloge = std::chrono::steady_clock;
    auto debut = horloge::now();
    double debut_processeur = processeur();
    if (!initialise("mesure"))
        return 1;
    for (int k = 0; k < chauffe; ++k)
        etape(1);
    long long evaluations_avant = chauffe ? evaluations() : 0;
    if (chauffe) {
        debut = horloge::now();
        debut_processeur = processeur();
    }
    double individus_annees = 0;
    for (int k = 0; k < annees; ++k) {
        if (etape(1) != 1)
            break;
        individus_annees += population_courante()->effectif;
    }
    const double secondes = processeur() - debut_processeur;
    const double murales = std::chrono::duration<double>(horloge::now() - debut).count();
    const long long evalues = evaluations() - evaluations_avant;
    const int effectif = population_courante()->effectif;
    termine();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(modele);

    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    std::printf("years=%d seconds=%.4f wall_seconds=%.4f evaluations=%lld evaluations_per_s=%.0f individual_years=%.0f "
                "individual_years_per_s=%.0f final_population=%d peak_rss_kb=%ld rss_bytes_per_individual=%.0f\n",
                annees, secondes, murales, evalues, static_cast<double>(evalues) / secondes, individus_annees,
                individus_annees / secondes, effectif, r.ru_maxrss, r.ru_maxrss * 1024.0 / population);
    return 0;
}
