// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/aleatoire.h"

#include <chrono>
#include <unistd.h>

namespace tessara::noyau {

// The queue must not be empty. Taking the last value clears the flag, which ends the script.
int Tirages::tire_scripte()
{
    int v = script_.front();
    script_.pop_front();
    script_en_cours_ = !script_.empty();
    return v;
}

void Tirages::octets(unsigned char* destination, int n, int decalage)
{
    // Draws one at a time while a script is active, since it may run out before n values are
    // served.
    if (script_en_cours_ || n <= 0) {
        for (int i = 0; i < n; ++i)
            destination[i] = static_cast<unsigned char>(tire() >> decalage);
        return;
    }
    // A local copy: the writes through bytes cannot touch it.
    Pcg32 g = generateur_;
    // The first shift leaves 15 bits, 0 to 32767; a decalage of 7 then keeps the top 8.
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<unsigned char>((g.suivant() >> 17) >> decalage);
    // Without this write-back the next draws would repeat the same values.
    generateur_ = g;
    nombre_ += n;
}

void Tirages::saute(int n)
{
    if (script_en_cours_ || n <= 0) {
        for (int i = 0; i < n; ++i)
            tire();
        return;
    }
    // The jump depends only on n, so repeated skips of one length reuse it.
    if (n != saut_connu_) {
        saut_ = generateur_.saut(static_cast<std::uint64_t>(n));
        saut_connu_ = n;
    }
    generateur_.saute(saut_);
    nombre_ += n;
}

void Tirages::ajoute_au_script(int valeur)
{
    script_.push_back(valeur);
    script_en_cours_ = true;
}

void Tirages::vide_script()
{
    script_.clear();
    script_en_cours_ = false;
}

std::uint32_t graine_horloge()
{
    auto ns = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // The process id separates programs started on the same clock tick.
    std::uint64_t m = ns ^ (static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL);
    // splitmix64 finaliser: nearby clock values give unrelated seeds
    m = (m ^ (m >> 30)) * 0xBF58476D1CE4E5B9ULL;
    m = (m ^ (m >> 27)) * 0x94D049BB133111EBULL;
    m ^= m >> 31;
    // Clearing the top bit keeps the seed within a non-negative int.
    return static_cast<std::uint32_t>(m & 0x7FFFFFFFu);
}

ScriptTirages::ScriptTirages(Tirages& tirages, std::initializer_list<int> valeurs) : tirages_(tirages)
{
    for (int v : valeurs)
        tirages_.ajoute_au_script(v);
}

// Empties the whole queue, including values queued before this object.
ScriptTirages::~ScriptTirages() { tirages_.vide_script(); }

} // namespace tessara::noyau
