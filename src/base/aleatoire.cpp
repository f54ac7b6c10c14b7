#include "base/aleatoire.h"

#include <chrono>
#include <memory>
#include <unistd.h>

// In its seed-1 state from the start, before any code runs.
thread_local constinit detail::TiragesDuFil detail::du_fil ETAT_DU_FIL{};

namespace {

// On the heap: the thread's block stays small.
thread_local std::unique_ptr<std::deque<int>> script_du_fil;

std::deque<int>& script()
{
    if (!script_du_fil)
        script_du_fil = std::make_unique<std::deque<int>>();
    return *script_du_fil;
}
thread_local int scripts_actifs = 0;

} // namespace

int detail::tire_scripte()
{
    int v = script().front();
    script().pop_front();
    du_fil.script_en_cours = !script().empty();
    return v;
}

void tire_octets(unsigned char* destination, int n, int decalage)
{
    if (detail::du_fil.script_en_cours || n <= 0) {
        for (int i = 0; i < n; ++i)
            destination[i] = static_cast<unsigned char>(tire() >> decalage);
        return;
    }
    // A local copy: the writes through bytes cannot touch it.
    Pcg32 g = detail::du_fil.etat.generateur;
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<unsigned char>((g.suivant() >> 17) >> decalage);
    detail::du_fil.etat.generateur = g;
    detail::du_fil.etat.tirages += n;
}

void saute_tirages(int n)
{
    if (detail::du_fil.script_en_cours || n <= 0) {
        for (int i = 0; i < n; ++i)
            tire();
        return;
    }
    // Runs skip the same count again and again (a genome's length).
    thread_local int n_connu = -1;
    thread_local std::uint64_t increment_connu = 0;
    thread_local Pcg32::Saut saut;
    if (n != n_connu || detail::du_fil.etat.generateur.increment() != increment_connu) {
        saut = detail::du_fil.etat.generateur.saut(static_cast<std::uint64_t>(n));
        n_connu = n;
        increment_connu = detail::du_fil.etat.generateur.increment();
    }
    detail::du_fil.etat.generateur.saute(saut);
    detail::du_fil.etat.tirages += n;
}

void seme(std::uint32_t graine) { detail::du_fil.etat.generateur.seme(graine); }

std::uint32_t graine_horloge()
{
    auto ns = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::uint64_t m = ns ^ (static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL);
    // splitmix64 finaliser: nearby clock values give unrelated seeds
    m = (m ^ (m >> 30)) * 0xBF58476D1CE4E5B9ULL;
    m = (m ^ (m >> 27)) * 0x94D049BB133111EBULL;
    m ^= m >> 31;
    return static_cast<std::uint32_t>(m & 0x7FFFFFFFu);
}

long long tirages_effectues() { return detail::du_fil.etat.tirages; }

ScriptTirages::ScriptTirages(std::initializer_list<int> valeurs)
{
    ++scripts_actifs;
    script().insert(script().end(), valeurs.begin(), valeurs.end());
    detail::du_fil.script_en_cours = !script().empty();
}

ScriptTirages::~ScriptTirages()
{
    if (--scripts_actifs == 0) {
        script().clear();
        detail::du_fil.script_en_cours = false;
    }
}

void ScriptTirages::ajoute(int valeur)
{
    script().push_back(valeur);
    detail::du_fil.script_en_cours = true;
}

int ScriptTirages::restants() const { return static_cast<int>(script().size()); }
