#pragma once
// The run's one generator of 15-bit draws (0 to 32767).
//
// Our own algorithm (PCG-XSH-RR, 64-bit state), so that a seed reproduces a
// run on every compiler and platform. Before any seeding the generator is in
// a fixed state, as if seeded with 1.

#include <cstdint>
#include <deque>
#include <initializer_list>

#include "base/etat_du_fil.h"

constexpr int ALEA_MAX = 32767;

// PCG-XSH-RR 64/32, as published by M. O'Neill: 32-bit outputs from a 64-bit
// state and a stream selector.
class Pcg32 {
public:
    static constexpr std::uint64_t FLUX_DEFAUT = 721347520444481703ULL;
    constexpr Pcg32() = default;
    constexpr explicit Pcg32(std::uint64_t graine, std::uint64_t flux = FLUX_DEFAUT) { seme(graine, flux); }
    constexpr void seme(std::uint64_t graine, std::uint64_t flux = FLUX_DEFAUT)
    {
        etat_ = 0;
        increment_ = (flux << 1u) | 1u;
        suivant();
        etat_ += graine;
        suivant();
    }
    constexpr std::uint32_t suivant()
    {
        std::uint64_t ancien = etat_;
        etat_ = ancien * 6364136223846793005ULL + increment_;
        auto melange = static_cast<std::uint32_t>(((ancien >> 18u) ^ ancien) >> 27u);
        auto rotation = static_cast<std::uint32_t>(ancien >> 59u);
        return (melange >> rotation) | (melange << ((32u - rotation) & 31u));
    }

    // n steps of the state at once: the linear congruential step composed
    // with itself, in log2(n) squarings.
    struct Saut {
        std::uint64_t multiplicateur = 1;
        std::uint64_t ajout = 0;
    };
    constexpr Saut saut(std::uint64_t n) const
    {
        Saut s;
        std::uint64_t m = 6364136223846793005ULL;
        std::uint64_t a = increment_;
        for (; n > 0; n >>= 1u) {
            if (n & 1u) {
                s.multiplicateur *= m;
                s.ajout = s.ajout * m + a;
            }
            a = (m + 1) * a;
            m *= m;
        }
        return s;
    }
    constexpr void saute(const Saut& s) { etat_ = s.multiplicateur * etat_ + s.ajout; }
    constexpr std::uint64_t increment() const { return increment_; }

private:
    std::uint64_t etat_ = 0;
    std::uint64_t increment_ = 1;
};

// A run's generator and its count of draws. Each run owns one and lends it
// to the draws of the thread computing it (see run/simulation.h).
struct EtatTirages {
    Pcg32 generateur{1};
    long long tirages = 0;
};

namespace detail {
// The draws of this thread, here so that a draw is inlined: the generator
// lent by the run computed there, and whether scripted draws wait (tests).
struct TiragesDuFil {
    EtatTirages etat;
    bool script_en_cours = false;
};
extern thread_local constinit TiragesDuFil du_fil ETAT_DU_FIL;
int tire_scripte();

// The address of this thread's draws as a plain value: a loop keeps it in a
// register rather than looking the thread's block up again at every draw
// (a call, in a shared module such as the Python binding).
inline TiragesDuFil& tirages_du_fil()
{
    TiragesDuFil* p = &du_fil;
#if defined(__GNUC__)
    asm("" : "+r"(p));
#endif
    return *p;
}
} // namespace detail

// The draws of this thread, looked up once: a loop of many draws takes one
// and draws through it (the same draws as `tire()` and `tire_dans()`).
class Tireur {
public:
    Tireur() : fil_(detail::tirages_du_fil()) {}

    // One draw, 0 to 32767.
    int tire()
    {
        ++fil_.etat.tirages;
        if (fil_.script_en_cours) [[unlikely]]
            return detail::tire_scripte();
        return static_cast<int>(fil_.etat.generateur.suivant() >> 17);
    }
    // A draw scaled to n: (draw * n) >> 15, taken in 64 bits so that n above
    // 65 535 still gives 0 to n - 1. Identical to the 32-bit form below that.
    int dans(int n) { return static_cast<int>((static_cast<std::int64_t>(tire()) * n) >> 15); }

private:
    detail::TiragesDuFil& fil_;
};

// One draw, 0 to 32767.
inline int tire() { return Tireur().tire(); }

// A draw scaled to n (see Tireur::dans).
inline int tire_dans(int n) { return Tireur().dans(n); }

// n draws into bytes, each shifted right by `decalage`: the draws of n calls
// of tire() >> decalage, in one loop.
void tire_octets(unsigned char* destination, int n, int decalage);

// n draws whose values nobody reads: the generator ends where n calls of
// tire() would leave it, and they count as draws, at the cost of one step.
void saute_tirages(int n);

void seme(std::uint32_t graine);

// A seed for runs without `graine`: the clock at high resolution mixed with
// the process id, reduced to 0..2^31-1 so that it can be written back as a
// `graine` value to replay the run.
std::uint32_t graine_horloge();

// Number of draws made on this thread's generator (scripted ones included).
long long tirages_effectues();

// Test support: while a script is active, draws are taken from its queue
// first; once it is empty the generator takes over again.
class ScriptTirages {
public:
    ScriptTirages(std::initializer_list<int> valeurs = {});
    ~ScriptTirages();
    ScriptTirages(const ScriptTirages&) = delete;
    ScriptTirages& operator=(const ScriptTirages&) = delete;
    void ajoute(int valeur);
    // Scripted draws not consumed yet.
    int restants() const;
};
