// SPDX-License-Identifier: GPL-3.0-or-later
// Counts of what the run's genetics and draws produce, through the core's own
// functions, for the statistical validation (scripts/validate.py compares
// them with their expectations; docs/validation.md).
//
//   tessara_validation mutation LENGTH RATE CHILDREN SEED
//       parents all 0: per child the number of 1 bits (bits flipped an odd
//       number of times); per position how many children have it flipped.
//   tessara_validation croisement LENGTH POINTS CHILDREN SEED
//       parent A all 1, parent B all 0, no mutation: per child the number of
//       changes of parent between two neighbouring bits, and the first bit's
//       parent; per position i (1..LENGTH-1) how many children change there.
//   tessara_validation tirages N COUNT SEED
//       COUNT draws scaled to N: the count of each value; then the pairs of
//       consecutive draws scaled to 16 (16 x 16 table) and the lag
//       correlations 1..5 of the raw 15-bit draws.
//   tessara_validation partenaires MEMBERS COUNT SEED
//       a group of MEMBERS founders; COUNT partner draws of the exchange
//       rule for member 0: how often each member is drawn.
// Output: tab-separated lines "name<TAB>values...".

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/parametres.h"
#include "genetics/genome.h"
#include "model/groupe.h"
#include "run/etat_run.h"

using namespace tessara::noyau;

namespace fs = std::filesystem;

namespace {

[[noreturn]] void usage()
{
    std::fputs("usage: tessara_validation mutation|croisement LENGTH N CHILDREN SEED\n"
               "       tessara_validation tirages N COUNT SEED\n"
               "       tessara_validation partenaires MEMBERS COUNT SEED\n",
               stderr);
    std::exit(2);
}

long nombre(const char* s)
{
    char* fin = nullptr;
    long v = std::strtol(s, &fin, 10);
    if (!*s || *fin)
        usage();
    return v;
}

// A run's state read from a small parameter file of a social run, in a
// directory of its own.
std::unique_ptr<EtatRun> etat_run(const fs::path& dossier)
{
    const fs::path tso = dossier / "validation.tso";
    std::ofstream(tso) << "niveau_affichage 0\nsimulation 2\nscenario 6\nnb_periodes_de_vie 1\nsauve_periode 0\n"
                          "photo_periode 0\naff_periode 1\nconvergence 0\ntaille_max_population 1000\n"
                          "taille_max_de_groupe 1000\nage_max 10\nvitalite_max 100\nvitalite_min 0\n"
                          "nombre_max_enfant 100\nmale_esp_enfant 100\nage_reproduction 0\ntaux_migration 0\n"
                          "deperissement 0\ntaux_accident 0\naccident -100\nnombre_mutants_depart 0\n"
                          "partage_genetique 0\nlocus1 1\nlocus2 2\nlocus3 3\nsurface_gene 4\nnb_pts_cross 2\n"
                          "taux_mutation 5\nnb_interactions 0\nniveau_bruit 0\nevaluation 0\ninterpgen 0\n"
                          "parametre1 10\nparametre2 10\n";
    return std::make_unique<EtatRun>(std::make_unique<Parametres>(tso.string()), true, dossier.string());
}

void ligne(const char* nom, const std::vector<long long>& v)
{
    std::printf("%s", nom);
    for (long long x : v)
        std::printf("\t%lld", x);
    std::printf("\n");
}

int genetique(bool mutation, EtatRun& e, int longueur, int n, long enfants)
{
    Parametres& p = *e.parametres;
    p.longueur_genome = longueur;
    p.nb_pts_cross = mutation ? 0 : n;
    p.taux_mutation = mutation ? n : 0;
    const ContexteGenetique& c = e.contexte;
    Genome a(c), b(c), enfant(c);
    // Bits set directly: the gene table of the file is shorter than LENGTH.
    for (int i = 0; i < longueur; ++i) {
        a.fixe_bit(i, mutation ? 0 : 1);
        b.fixe_bit(i, 0);
    }
    std::vector<long long> par_enfant(static_cast<std::size_t>(longueur) + 1, 0);
    std::vector<long long> par_position(static_cast<std::size_t>(longueur), 0);
    long long premier_de_a = 0;
    for (long k = 0; k < enfants; ++k) {
        enfant.croisement(a, b, c);
        int compte = 0;
        if (mutation) {
            for (int i = 0; i < longueur; ++i)
                if (enfant.bit(i)) {
                    ++compte;
                    ++par_position[static_cast<std::size_t>(i)];
                }
        } else {
            premier_de_a += enfant.bit(0);
            for (int i = 1; i < longueur; ++i)
                if (enfant.bit(i) != enfant.bit(i - 1)) {
                    ++compte;
                    ++par_position[static_cast<std::size_t>(i)];
                }
        }
        ++par_enfant[static_cast<std::size_t>(compte)];
    }
    ligne("par_enfant", par_enfant);
    ligne("par_position", par_position);
    if (!mutation)
        ligne("premier_de_a", {premier_de_a, enfants});
    return 0;
}

int tirages(Tirages& t, int n, long compte)
{
    std::vector<long long> valeurs(static_cast<std::size_t>(n), 0);
    for (long k = 0; k < compte; ++k)
        ++valeurs[static_cast<std::size_t>(t.dans(n))];
    ligne("valeurs", valeurs);
    std::vector<long long> paires(256, 0);
    int precedent = t.dans(16);
    for (long k = 0; k < compte; ++k) {
        int v = t.dans(16);
        ++paires[static_cast<std::size_t>(precedent * 16 + v)];
        precedent = t.dans(16); // disjoint pairs: independent cells under the hypothesis
    }
    ligne("paires", paires);
    // Lag correlations of the raw draws, in millionths.
    const int retards = 5;
    std::vector<double> x(static_cast<std::size_t>(compte));
    for (auto& v : x)
        v = t.tire() / 32767.0 - 0.5;
    std::vector<long long> correlations;
    for (int l = 1; l <= retards; ++l) {
        double s = 0, s2 = 0;
        for (long k = 0; k + l < compte; ++k)
            s += x[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(k + l)];
        for (double v : x)
            s2 += v * v;
        correlations.push_back(std::llround(1e6 * s / s2));
    }
    ligne("correlations_1e6", correlations);
    return 0;
}

int partenaires(EtatRun& e, int membres, long compte)
{
    Groupe g(e.contexte, membres);
    g.nieme(0);
    Individu* p = g.membre();
    std::vector<long long> tires(static_cast<std::size_t>(membres), 0);
    std::vector<Individu*> ordre;
    for (int k = 0; k < membres; ++k) {
        g.nieme(k);
        ordre.push_back(g.membre());
    }
    long long echecs = 0;
    for (long k = 0; k < compte; ++k) {
        if (!g.choisit_interlocuteur(6, p)) {
            ++echecs;
            continue;
        }
        Individu* q = g.membre();
        for (int j = 0; j < membres; ++j)
            if (ordre[static_cast<std::size_t>(j)] == q)
                ++tires[static_cast<std::size_t>(j)];
    }
    ligne("tires", tires);
    ligne("echecs", {echecs});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        usage();
    const std::string quoi = argv[1];
    const bool genetique_demandee = quoi == "mutation" || quoi == "croisement";
    if ((genetique_demandee && argc != 6) || (!genetique_demandee && argc != 5))
        usage();
    char modele[] = "/tmp/tessara-validation-XXXXXX";
    const char* d = mkdtemp(modele);
    if (!d) {
        std::perror("tessara_validation");
        return 1;
    }
    const fs::path dossier = d;
    // A fatal error's log goes there too (its message is on stderr).
    fs::current_path(dossier);
    int statut = 0;
    {
        auto e = etat_run(dossier);
        const long graine = nombre(argv[argc - 1]);
        e->tirages.seme(static_cast<std::uint32_t>(graine));
        if (genetique_demandee) {
            long longueur = nombre(argv[2]), n = nombre(argv[3]);
            if (longueur < 2 || longueur > Genome::TAILLE || n < 0 || n > 15 * 100)
                usage();
            statut = genetique(quoi == "mutation", *e, static_cast<int>(longueur), static_cast<int>(n),
                               nombre(argv[4]));
        } else if (quoi == "tirages") {
            long n = nombre(argv[2]);
            if (n < 2 || n > 32768)
                usage();
            statut = tirages(e->tirages, static_cast<int>(n), nombre(argv[3]));
        } else if (quoi == "partenaires") {
            long n = nombre(argv[2]);
            if (n < 2 || n > 1000)
                usage();
            statut = partenaires(*e, static_cast<int>(n), nombre(argv[3]));
        } else
            usage();
    }
    std::error_code ec;
    fs::remove_all(dossier, ec);
    return statut;
}
