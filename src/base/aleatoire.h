// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's one generator of 15-bit draws (0 to 32767).
//
// Our own algorithm (PCG-XSH-RR, 64-bit state), so that a seed reproduces a
// run on every compiler and platform. Before any seeding the generator is in
// a fixed state, as if seeded with 1.

#include <cstdint>
#include <deque>
#include <initializer_list>

namespace tessara::noyau {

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
    // Where the generator stands, and back there (a checkpoint).
    constexpr std::uint64_t etat() const { return etat_; }
    constexpr void replace(std::uint64_t etat, std::uint64_t increment)
    {
        etat_ = etat;
        increment_ = increment;
    }

private:
    std::uint64_t etat_ = 0;
    std::uint64_t increment_ = 1;
};

// A run's draws: its generator, the count of draws made, and, for tests
// only, a script of values taken before the generator's. Each run owns one
// and hands it to whatever draws (see model/contexte.h).
class Tirages {
public:
    Tirages() = default;
    explicit Tirages(std::uint32_t graine) { seme(graine); }
    Tirages(const Tirages&) = delete;
    Tirages& operator=(const Tirages&) = delete;

    // One draw, 0 to 32767.
    int tire()
    {
        ++nombre_;
        if (script_en_cours_) [[unlikely]]
            return tire_scripte();
        return static_cast<int>(generateur_.suivant() >> 17);
    }
    // A draw scaled to n: (draw * n) >> 15, taken in 64 bits so that n above
    // 65 535 still gives 0 to n - 1. Identical to the 32-bit form below that.
    int dans(int n) { return echelle(tire(), n); }
    static int echelle(int tirage, int n) { return static_cast<int>((static_cast<std::int64_t>(tirage) * n) >> 15); }

    // n draws into bytes, each shifted right by `decalage`: the draws of n
    // calls of tire() >> decalage, in one loop.
    void octets(unsigned char* destination, int n, int decalage);
    // n draws whose values nobody reads: the generator ends where n calls of
    // tire() would leave it, and they count as draws, at the cost of one step.
    void saute(int n);

    void seme(std::uint32_t graine)
    {
        generateur_.seme(graine);
        saut_connu_ = -1;
    }
    // Draws made so far (scripted ones included).
    long long nombre() const { return nombre_; }
    // Whether scripted values are being drawn (tests).
    bool scripte() const { return script_en_cours_; }

    // Test support: values drawn before the generator's, in order.
    // Where the draws stand (generator and count), and back there: a run
    // continued from its checkpoint draws what it would have drawn.
    struct Position {
        std::uint64_t etat = 0;
        std::uint64_t increment = 0;
        long long nombre = 0;
    };
    Position position() const { return {generateur_.etat(), generateur_.increment(), nombre_}; }
    void replace(const Position& p)
    {
        generateur_.replace(p.etat, p.increment);
        nombre_ = p.nombre;
        saut_connu_ = -1;
    }

    void ajoute_au_script(int valeur);
    int restants_du_script() const { return static_cast<int>(script_.size()); }
    void vide_script();

private:
    friend class SerieDeTirages;
    int tire_scripte();

    Pcg32 generateur_{1};
    long long nombre_ = 0;
    bool script_en_cours_ = false;
    std::deque<int> script_;
    // The last jump `saute` made: runs skip the same count again and again
    // (a genome's length).
    int saut_connu_ = -1;
    Pcg32::Saut saut_;
};

// Draws in a tight loop: the generator and the count held in the series
// (in registers) and written back when it ends. The same draws, counted the
// same, as the same calls on the `Tirages`; nothing else may draw from it
// while the series lives. Only for a `Tirages` without a script (tests
// script theirs): `Tirages::scripte()` tells.
class SerieDeTirages {
public:
    explicit SerieDeTirages(Tirages& t) : tirages_(t), generateur_(t.generateur_), nombre_(t.nombre_) {}
    ~SerieDeTirages()
    {
        tirages_.generateur_ = generateur_;
        tirages_.nombre_ = nombre_;
    }
    SerieDeTirages(const SerieDeTirages&) = delete;
    SerieDeTirages& operator=(const SerieDeTirages&) = delete;

    int tire()
    {
        ++nombre_;
        return static_cast<int>(generateur_.suivant() >> 17);
    }
    int dans(int n) { return Tirages::echelle(tire(), n); }

private:
    Tirages& tirages_;
    Pcg32 generateur_;
    long long nombre_;
};

// A seed for runs without `graine`: the clock at high resolution mixed with
// the process id, reduced to 0..2^31-1 so that it can be written back as a
// `graine` value to replay the run.
std::uint32_t graine_horloge();

// Test support: while it lives, draws of `tirages` are taken from its
// values first; once they are used the generator takes over again.
class ScriptTirages {
public:
    explicit ScriptTirages(Tirages& tirages, std::initializer_list<int> valeurs = {});
    ~ScriptTirages();
    ScriptTirages(const ScriptTirages&) = delete;
    ScriptTirages& operator=(const ScriptTirages&) = delete;
    void ajoute(int valeur) { tirages_.ajoute_au_script(valeur); }
    // Scripted draws not consumed yet.
    int restants() const { return tirages_.restants_du_script(); }

private:
    Tirages& tirages_;
};

} // namespace tessara::noyau
