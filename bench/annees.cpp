// SPDX-License-Identifier: GPL-3.0-or-later
// Whole simulated years, headless, on the example parameter files with a fixed
// seed, at several population sizes: years per second and individual-years
// per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "genetics/table_genes.h"
#include "model/population.h"
#include "output/fichier_courbes.h"
#include "run/pilote.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

// Runs in a directory of its own, removed afterwards.
class Dossier {
public:
    Dossier()
    {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the pointer it
        // returns points into `modele`; `chemin_` keeps its own copy.
        std::string modele = (fs::temp_directory_path() / "tessara-bench-XXXXXX").string();
        chemin_ = ::mkdtemp(modele.data());
        precedent_ = fs::current_path();
        fs::current_path(chemin_);
    }
    ~Dossier()
    {
        // Step out first: until then the directory to remove is the process's current one.
        fs::current_path(precedent_);
        fs::remove_all(chemin_);
    }

private:
    fs::path chemin_, precedent_;
};

void prepare(const std::string& exemple, int taille)
{
    std::ifstream f(fs::path(TESSARA_EXAMPLES) / exemple);
    std::stringstream s;
    s << f.rdbuf();
    std::string texte = s.str();
    // A key matches only at the start of a line and followed by a space; `$1` puts back the
    // newline before it, so "photo_periode 5" becomes "photo_periode 0". A key the example lacks
    // is not added.
    auto remplace = [&](const std::string& cle, int valeur) {
        texte = std::regex_replace(texte, std::regex("(^|\n)" + cle + " [^\n]*"), "$1" + cle + " " + std::to_string(valeur));
    };
    remplace("taille_max_population", taille);
    // Far beyond the years timed, since the library, not the file, picks the iteration count.
    remplace("nb_periodes_de_vie", 1000000);
    remplace("photo_periode", 0);
    remplace("niveau_affichage", 0);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // `initialise` runs.
    std::ofstream("bench.tso") << texte;
    std::ofstream("tessara.mem");
}

void Annees(benchmark::State& etat, const std::string& exemple)
{
    // Declared first, so it is destroyed last: the relative file names resolve inside it until
    // after `termine`.
    Dossier dossier;
    prepare(exemple, static_cast<int>(etat.range(0)));
    initialise("bench");
    for (int i = 0; i < 3; ++i) // let the first year's cap and splits settle
        etape(1);
    double individus = 0;
    for (auto _ : etat) {
        etape(1);
        // Counted after the year is lived, so the year's dead are left out.
        individus += population_courante()->effectif;
    }
    // kIsRate divides by the measured time: 50 years in 2 s give 25.
    etat.counters["annees/s"] = benchmark::Counter(static_cast<double>(etat.iterations()), benchmark::Counter::kIsRate);
    etat.counters["individus-annees/s"] = benchmark::Counter(individus, benchmark::Counter::kIsRate);
    termine();
}

} // namespace

// Each Arg is a population cap, read through range(0). The library may call `Annees` several times
// while seeking 2 s of timing, and each call repeats the untimed set-up.
BENCHMARK_CAPTURE(Annees, scenario3_echange, std::string("scenario3_echange.tso"))
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(Annees, scenario7_parrainage, std::string("scenario7_parrainage.tso"))
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(Annees, optimiseur_bits, std::string("optimiseur_bits.tso"))
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(Annees, optimiseur_labyrinthe, std::string("optimiseur_labyrinthe.tso"))
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
