// SPDX-License-Identifier: GPL-3.0-or-later
// A short run from a parameter file: the run's set-up (reading and checks,
// curve file, gene table, founders and mutants), two years and the end of
// the run. It writes the run's files in the current directory: start
// it in a scratch directory (scripts/ci-fuzz.sh does).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "fin_erreur.h"
#include "output/fichier_courbes.h"
#include "base/parametres.h"
#include "tessara/tessara.h"

using namespace tessara::noyau;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    installe_fin_erreur();
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    {
        // Populations of hundreds of thousands take seconds a year: they are
        // the mutation test's business, not the fuzzer's.
        Parametres essai;
        try {
            essai.lit_texte(texte);
        } catch (const ErreurFatale&) {
        }
        // So do years made long by choice: many rounds, mutations or children.
        const bool gros = essai.taille_max_population > 5000 || essai.nombre_mutants_depart > 5000 ||
                          essai.nb_interactions > 1000 || essai.taux_mutation > 100000 ||
                          essai.nombre_max_enfant > 2000 || essai.male_esp_enfant > 2000 ||
                          essai.valeurs_parametres[6] > 20;
        if (drapeau_erreur || gros) {
            drapeau_erreur = 0;
            return 0;
        }
    }
    {
        std::ofstream("f.tso", std::ios::binary) << texte;
        std::ofstream("tessara.mem", std::ios::trunc);
    }
    // Through the embedding interface, which turns a fatal error into an
    // exception and frees the failed run, as a program embedding tessara sees it.
    try {
        tessara::Simulation run(tessara::Parametres::depuis_fichier("f.tso"), ".", 1u);
        run.avance(2);
        run.termine();
    } catch (const tessara::Erreur&) {
    }
    drapeau_erreur = 0;
    return 0;
}
