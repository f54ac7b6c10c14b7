// SPDX-License-Identifier: GPL-3.0-or-later
// The peer of the optimiser benchmark: OneMax with GAlib (Debian's libga-dev).
// 100-bit GA1DBinaryStringGenome, two-point crossover on every pair, flip
// mutation at 0.005 per bit, the whole population replaced each generation
// (no elitism), parents picked by 3-way tournaments.
//   onemax_galib POPULATION GENERATIONS [SEED]
// Prints: evaluations seconds evaluations_per_second best_score, in processor
// time of the process (as tessara_mesure does).

#include <ga/GA1DBinStrGenome.h>
#include <ga/GASimpleGA.h>
#include <ga/garandom.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int LONGUEUR = 100;

float nombre_de_uns(GAGenome& g)
{
    auto& bits = static_cast<GA1DBinaryStringGenome&>(g);
    int n = 0;
    for (int i = 0; i < bits.length(); ++i)
        n += bits.gene(i);
    return static_cast<float>(n);
}

// The best of three members drawn uniformly (by raw score).
class Tournoi3 : public GASelectionScheme {
public:
    GADefineIdentity("Tournoi3", 250);
    Tournoi3() : GASelectionScheme(GASelectionScheme::RAW) {}
    GASelectionScheme* clone() const override { return new Tournoi3; }
    GAGenome& select() const override
    {
        const int n = pop->size();
        GAGenome* meilleur = &pop->individual(GARandomInt(0, n - 1), GAPopulation::RAW);
        for (int k = 1; k < 3; ++k) {
            GAGenome* autre = &pop->individual(GARandomInt(0, n - 1), GAPopulation::RAW);
            if (autre->score() > meilleur->score())
                meilleur = autre;
        }
        return *meilleur;
    }
};

double processeur()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: onemax_galib POPULATION GENERATIONS [SEED]\n");
        return 2;
    }
    const int population = std::atoi(argv[1]);
    const int generations = std::atoi(argv[2]);
    GARandomSeed(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1);

    const double debut = processeur();
    GA1DBinaryStringGenome genome(LONGUEUR, nombre_de_uns);
    genome.crossover(GA1DBinaryStringGenome::TwoPointCrossover);
    genome.mutator(GA1DBinaryStringGenome::FlipMutator);
    GASimpleGA ga(genome);
    ga.elitist(gaFalse);
    ga.populationSize(population);
    ga.nGenerations(generations);
    ga.pCrossover(1.0f);
    ga.pMutation(0.005f);
    ga.selector(Tournoi3());
    ga.evolve();
    const double secondes = processeur() - debut;

    const double evaluations = static_cast<double>(ga.statistics().indEvals());
    std::printf("%.0f %.4f %.0f %.0f\n", evaluations, secondes, evaluations / secondes,
                ga.statistics().bestIndividual().score());
    return 0;
}
