// SPDX-License-Identifier: GPL-3.0-or-later
// What a checkpoint costs: an example at a population cap, warmed up until
// the cap is reached, then timed over a number of years, the writing of its
// checkpoint and the reading of it back (a continued run up to the point
// where it would live its next year). Prints one line of name=value pairs:
// individuals, bytes of the checkpoint and per individual, seconds to make
// its bytes, to write the file (bytes included) and to read it, seconds of the years timed and the ratio of one checkpoint to
// that many years of work.
//   tessara_reprise_mesure EXAMPLE.tso POPULATION [YEARS (100)] [WARMUP (20)]
// It works in a scratch directory of its own under the current one.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "base/parametres.h"
#include "model/population.h"
#include "run/reprise.h"
#include "run/simulation.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

double secondes_depuis(std::chrono::steady_clock::time_point debut)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tessara_reprise_mesure EXAMPLE.tso POPULATION [YEARS] [WARMUP]\n");
        return 2;
    }
    const int population = std::atoi(argv[2]);
    const int annees = argc > 3 ? std::atoi(argv[3]) : 100;
    const int chauffe = argc > 4 ? std::atoi(argv[4]) : 20;
    std::ifstream f(argv[1]);
    if (!f) {
        std::fprintf(stderr, "tessara_reprise_mesure: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream s;
    s << f.rdbuf();
    std::string texte = s.str();
    auto remplace = [&](const std::string& cle, int valeur) {
        texte = std::regex_replace(texte, std::regex("(^|\n)" + cle + " [^\n]*"), "$1" + cle + " " + std::to_string(valeur));
    };
    remplace("taille_max_population", population);
    remplace("nb_periodes_de_vie", 100000000);
    remplace("photo_periode", 0);
    remplace("niveau_affichage", 0);
    remplace("convergence", 0);
    const fs::path dossier = "reprise_mesure";
    fs::create_directories(dossier);
    fs::current_path(dossier);

    Simulation run(Parametres::depuis_texte(texte), "mesure", "", 7u, false);
    for (int k = 0; k < chauffe; ++k)
        run.etape(1);
    auto debut = std::chrono::steady_clock::now();
    for (int k = 0; k < annees; ++k)
        run.etape(1);
    const double travail = secondes_depuis(debut);
    const int individus = run.population()->effectif;

    debut = std::chrono::steady_clock::now();
    const std::size_t taille_etat = Reprise::etat(run).size();
    const double serialisation = secondes_depuis(debut);
    debut = std::chrono::steady_clock::now();
    run.ecrit_reprise("mesure.chk");
    const double ecriture = secondes_depuis(debut);
    const auto octets = static_cast<double>(fs::file_size("mesure.chk"));

    debut = std::chrono::steady_clock::now();
    auto reprise = Simulation::reprend("mesure.chk");
    const double lecture = secondes_depuis(debut);
    if (reprise->population()->effectif != individus) {
        std::fprintf(stderr, "tessara_reprise_mesure: %d individuals read back, %d written\n",
                     reprise->population()->effectif, individus);
        return 1;
    }
    std::printf("individuals=%d bytes=%.0f bytes_per_individual=%.1f state_seconds=%.4f write_seconds=%.4f "
                "read_seconds=%.4f years=%d years_seconds=%.3f checkpoint_over_years=%.4f\n",
                individus, octets, octets / individus, serialisation, ecriture, lecture, annees, travail,
                ecriture / travail);
    return taille_etat == 0;
}
