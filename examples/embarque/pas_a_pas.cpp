// SPDX-License-Identifier: GPL-3.0-or-later
// tessara inside another program: a scenario 3 run, shortened and seeded in
// code, stepped ten years at a time, its yearly summary printed as it grows.
//   pas_a_pas PARAMETER_FILE.tso OUTPUT_DIRECTORY
// Built with the tests (target exemple_embarque) and run by them.

#include <cstdio>

#include "tessara/tessara.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pas_a_pas PARAMETER_FILE.tso OUTPUT_DIRECTORY\n");
        return 2;
    }
    try {
        tessara::Parametres parametres = tessara::Parametres::depuis_fichier(argv[1]);
        parametres.fixe("nb_periodes_de_vie", 30);
        tessara::Simulation simulation(parametres, argv[2], 11);

        tessara::Etat etat;
        do {
            etat = simulation.avance(10);
            const tessara::Resume resume = simulation.resume();
            std::printf("annee %d:", simulation.annee());
            for (std::size_t c = 0; c < resume.colonnes.size() && !resume.lignes.empty(); ++c)
                std::printf(" %s=%d", resume.colonnes[c].c_str(), resume.lignes.back()[c]);
            std::printf("\n");
        } while (etat == tessara::Etat::en_cours);

        const tessara::Genomes genomes = simulation.genomes();
        std::printf("fin: %s, graine %u, %d genomes de %d bits\n", tessara::nom_etat(etat), simulation.graine(),
                    genomes.individus, genomes.bits);
        simulation.termine();
    } catch (const tessara::Erreur& e) {
        std::fprintf(stderr, "erreur: %s\n", e.what());
        return 1;
    }
    return 0;
}
