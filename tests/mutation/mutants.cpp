// SPDX-License-Identifier: GPL-3.0-or-later
// Writes deterministic mutants of parameter files: values pushed to the
// extremes and just past each accepted bound, keys and values swapped,
// lines duplicated or dropped, stray bytes. The mutation test runs each one
// through the sanitizer build of tessara (scripts/ci-fuzz.sh).
//
//   mutants OUTPUT_DIR COUNT FILE.tso...
// writes OUTPUT_DIR/mNNNN.tso, mutants spread evenly over the given files,
// each run headless for 3 years (two lines put in front).
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/cles_parametres.h"

using namespace tessara::noyau;

namespace {

// A fixed generator: the same mutants on every machine.
struct Suite {
    std::uint64_t etat;
    std::uint32_t suivant()
    {
        etat = etat * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(etat >> 33);
    }
    std::size_t dans(std::size_t n) { return n ? suivant() % n : 0; }
};

std::vector<std::string> en_lignes(const std::string& texte)
{
    std::vector<std::string> l;
    std::istringstream in(texte);
    for (std::string s; std::getline(in, s);)
        l.push_back(s);
    return l;
}

std::string premier_mot(const std::string& ligne)
{
    std::istringstream in(ligne);
    std::string m;
    in >> m;
    return m;
}

// Accepted populations above this take minutes a run under the sanitizers:
// their bounds are the reader tests' business, the mutants stay below.
constexpr long long POPULATION_MUTANTS = 20000;

// Values that make each year longer by the user's choice (more rounds,
// mutations or children: slow, never endless) are tried up to these; past
// them a run is only longer, and 120 s under the sanitizers are not enough.
long long plafond_de_duree(const std::string& cle)
{
    static const std::map<std::string, long long> plafonds = {
        {"nb_interactions", 1000},
        {"taux_mutation", 100000},
        {"nombre_max_enfant", 2000},
        {"male_esp_enfant", 2000},
        {"parametre7", 20},
    };
    auto it = plafonds.find(cle);
    return it == plafonds.end() ? -1 : it->second;
}

long long allege(const std::string& cle, long long v)
{
    const CleParametre* c = cle_parametre(cle);
    if (!c || v > c->max)
        return v;
    const bool population = cle == "taille_max_population" || cle == "nombre_mutants_depart";
    if (population && v > POPULATION_MUTANTS)
        return POPULATION_MUTANTS;
    const long long plafond = plafond_de_duree(cle);
    return plafond >= 0 && v > plafond ? plafond : v;
}

std::string ligne(const std::string& cle, long long v) { return cle + " " + std::to_string(allege(cle, v)); }

// Values worth trying for a key: its bounds and one past them, and the
// extremes of the file syntax.
std::vector<long long> valeurs_limites(const std::string& cle)
{
    std::vector<long long> v = {INT_MIN, INT_MAX, -1, 0, 1, 2147483648LL, 99999999999LL};
    if (const CleParametre* c = cle_parametre(cle)) {
        v.push_back(c->min);
        v.push_back(c->max);
        v.push_back(static_cast<long long>(c->min) - 1);
        v.push_back(static_cast<long long>(c->max) + 1);
    }
    return v;
}

std::string mute(const std::string& texte, Suite& s)
{
    std::vector<std::string> l = en_lignes(texte);
    const int nb = 1 + static_cast<int>(s.dans(3));
    for (int k = 0; k < nb; ++k) {
        std::vector<std::size_t> cles;
        for (std::size_t i = 0; i < l.size(); ++i)
            if (cle_parametre(premier_mot(l[i])))
                cles.push_back(i);
        if (cles.empty())
            break;
        const std::size_t i = cles[s.dans(cles.size())];
        const std::string cle = premier_mot(l[i]);
        switch (s.dans(8)) {
        case 0:
        case 1:
        case 2: { // a bound, an extreme
            auto v = valeurs_limites(cle);
            l[i] = ligne(cle, v[s.dans(v.size())]);
            break;
        }
        case 3: // a random value
            l[i] = ligne(cle, static_cast<int>(s.suivant()) >> s.dans(31));
            break;
        case 4: { // a duplicate in front, which is the one that counts
            auto v = valeurs_limites(cle);
            l.insert(l.begin(), ligne(cle, v[s.dans(v.size())]));
            break;
        }
        case 5: // dropped
            l[i] = "";
            break;
        case 6: { // key and value swapped, or the value made a word
            std::istringstream in(l[i]);
            std::string c, v;
            in >> c >> v;
            l[i] = s.dans(2) ? v + " " + c : c + " =" + v;
            break;
        }
        default: // a stray byte in the line
            l[i][s.dans(l[i].size())] = static_cast<char>(s.suivant() & 0xFF);
            break;
        }
    }
    // A few years without a window, whatever the mutation: the first line of
    // a key is the one that counts.
    std::string sortie = "niveau_affichage 0\nnb_periodes_de_vie 3\n";
    for (const auto& ligne : l)
        sortie += ligne + "\n";
    return sortie;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: mutants OUTPUT_DIR COUNT FILE.tso...\n";
        return 2;
    }
    const std::string dossier = argv[1];
    const int nombre = std::stoi(argv[2]);
    std::vector<std::string> sources;
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream t;
        t << in.rdbuf();
        sources.push_back(t.str());
    }
    Suite s{20261215};
    for (int n = 0; n < nombre; ++n) {
        char nom[32];
        std::snprintf(nom, sizeof nom, "/m%04d.tso", n);
        std::ofstream(dossier + nom, std::ios::binary) << mute(sources[n % sources.size()], s);
    }
    return 0;
}
