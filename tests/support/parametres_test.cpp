// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/parametres_test.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include "model/individu.h"
#include "support/fichiers.h"

using namespace tessara::noyau;

namespace {
const Cles defauts = {
    {"niveau_affichage", 0},
    {"simulation", 1},
    {"sauve_periode", 1},
    {"photo_periode", 0},
    {"nb_periodes_de_vie", 10},
    {"aff_periode", 1},
    {"convergence", 0},
    {"taille_max_population", 100},
    {"age_max", 10},
    {"vitalite_max", 100},
    {"vitalite_min", 0},
    {"taille_max_de_groupe", 20},
    {"nombre_max_enfant", 300},
    {"male_esp_enfant", 300},
    {"age_reproduction", 0},
    {"taux_migration", 0},
    {"taux_mutation", 5},
    {"surface_gene", 8},
    {"nb_pts_cross", 2},
    {"deperissement", 0},
    {"taux_accident", 0},
    {"niveau_bruit", 0},
    {"accident", 0},
    {"nombre_mutants_depart", 0},
    {"evaluation", 2},
    {"partage_genetique", 0},
    {"interpgen", 0},
    {"nb_interactions", 1},
};

ContexteDeTest* courant = nullptr;
int periode_photos = 1;
} // namespace

std::string texte_parametres(const Cles& cles)
{
    Cles tout = defauts;
    for (const auto& [cle, valeur] : cles) {
        bool remplace = false;
        for (auto& [c, v] : tout)
            if (c == cle) {
                v = valeur;
                remplace = true;
            }
        if (!remplace)
            tout.emplace_back(cle, valeur);
    }
    std::string texte;
    for (const auto& [cle, valeur] : tout)
        texte += cle + " " + std::to_string(valeur) + "\n";
    return texte;
}

namespace {
// The file gets a name of its own and is removed once read: contexts made
// anywhere (a suite's set-up, two threads, two programs in one directory)
// never read each other's keys. During a test the current directory is the
// test's own, so a file left by a refused read goes with it.
std::unique_ptr<Parametres> lit(const Cles& cles)
{
    std::string chemin = "parametres-XXXXXX.tso";
    const int fd = ::mkstemps(chemin.data(), 4);
    if (fd < 0)
        throw std::runtime_error("mkstemps: " + chemin);
    ::close(fd);
    ecrit_fichier(chemin, texte_parametres(cles));
    auto parametres = std::make_unique<Parametres>(chemin);
    std::remove(chemin.c_str());
    return parametres;
}
} // namespace

ContexteDeTest::ContexteDeTest(const Cles& cles, bool avec_genes)
    : EtatRun(lit(cles), avec_genes), precedent_(courant)
{
    sorties.regle_periode_images(periode_photos);
    courant = this;
}

ContexteDeTest::~ContexteDeTest() { courant = precedent_; }

ContexteDeTest& contexte_de_test()
{
    if (!courant)
        std::abort();
    return *courant;
}

const Contexte& ctx() { return contexte_de_test().contexte; }

ContexteDeTest* contexte_de_test_s_il_y_en_a() { return courant; }

int periode_des_photos_de_test(int periode)
{
    const int avant = periode_photos;
    periode_photos = periode;
    return avant;
}
