// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One member of a group: a genome, its life values, what the year's exchanges
// read and write, and its patron/follower record.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "base/parametres.h"
#include "base/parametres_libres.h"
#include "base/tirages.h"
#include "genetics/genome.h"
#include "genetics/table_genes.h"
#include "model/disciples.h"
#include "model/liste.h"
#include "model/scenario.h"

namespace tessara::noyau {

class Reserve;
struct Contexte;

class Individu : public Maillon {
public:
    // Founders and mutants are built with age0 0, which draws their age below
    // their own age limit; newborns with 1.
    Individu(const Contexte& c, int age0);
    // A newborn (age 1) of parents a and b: the random genome every
    // individual draws, then crossover and mutation.
    Individu(const Contexte& c, const Genome& a, const Genome& b);
    // Nothing drawn: an individual whose values a checkpoint then restores.
    struct AReprendre {};
    explicit Individu(AReprendre) : parrainage(this), genome(Genome::AReprendre{}) {}
    ~Individu() override = default;

    // Individuals live in the blocks of contiguous slots of their run's
    // reserve (model/reserve.h): `new (c.reserve) Individu(c, 0)`, or
    // `new (Individu::Pres{c.reserve, parent}) Individu(c, a, b)` for a
    // newborn next to its parent. Null on exhaustion. A slot goes back to
    // its own reserve on `delete`.
    struct Pres {
        Reserve& reserve;
        const Individu* voisin;
    };
    static void* operator new(std::size_t taille, Reserve& reserve) noexcept;
    static void* operator new(std::size_t taille, Pres pres) noexcept;
    static void operator delete(void* p, std::size_t taille) noexcept;
    static void operator delete(void* p, Reserve&) noexcept;
    static void operator delete(void* p, Pres) noexcept;

    // Moves `de` (an `Individu` itself, whose record has no patron and no
    // follower) to the slot `vers` of the same reserve, where it is built
    // again with every value; `de`'s slot is left without an object, not
    // given back. The list links are the caller's to mend.
    static Individu* deplace(Individu* de, void* vers);

    void affiche(const Contexte& c, int niveau) override;
    // One row of the genome picture.
    void bilan(const Contexte& c) override;
    int integre() override { return 1; }

    // The death test; counts the death once in the run's counters when it
    // answers 1.
    virtual int meurt(const Contexte& c);
    // Mode 1 sets, any other mode adds; the result is capped at `vitalite_max`
    // unless the mode is -1. No lower bound.
    // Inline, as the one below: every exchange asks three times.
    int ajoute_vitalite(int montant, short mode, const Parametres& p)
    {
        vitalite_ = vitalite_apres(vitalite_, montant, mode, p);
        return vitalite_;
    }
    int vitalite() const { return vitalite_; }
    // The vitality `ajoute_vitalite` leaves, on a value held apart from the
    // record.
    static int vitalite_apres(int vitalite, int montant, short mode, const Parametres& p)
    {
        int v = mode == 1 ? montant : somme_saturee(vitalite, montant);
        if (mode != -1 && v > p.vitalite_max)
            v = p.vitalite_max;
        return v;
    }
    // Mode 1 sets, any other mode adds.
    int ajoute_score(int montant, int mode);
    // In the optimisation mode a score not evaluated yet is evaluated first.
    int score_courant(const ContexteGenetique& c);
    int recu(int montant, int mode);
    int est_male(const Parametres& p, const TableGenes& genes) const;
    int peut_procreer(const Parametres& p) const { return age >= p.age_reproduction && quota > 0; }
    void vieillit(const Contexte& c);
    // Mate acceptance, by the scenario's rule (model/scenarios/).
    int accepte(const Individu& autre, const Contexte& c) const;
    // Children quota of the year, from the group size n and mean score m.
    void planifie_enfants(int n, float m, const Contexte& c);
    // Amount offered in an exchange of scenario `type` (3, 4 or 7), noise
    // drawn; pays its cost. Inline, as `repond`: each exchange asks both.
    int donne(int type, const Contexte& c);
    // Amount returned for `montant` received; pays its cost.
    int repond(int type, int montant, const Contexte& c);
    // Yearly reset before the exchanges, with the scenario's own start.
    void debut_interactions(const Contexte& c);

    // What a year's walks read comes first, next to the list links; the
    // genome's decoded loci lead it, its bits (read at birth) come last.
    int score = 0;
    int age = 0;
    int age_limite = 0;
    int quota = 0; // responses given during the exchanges, then children allowed
    int rang = 0;
    int efficacite = 0;   // drawn once in [0, 100); shown as "P"
    int id_coalition = 0; // in [0, 9999)
    int meilleur_recu = 0;
    float distance_moyenne = 0.0f;

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

protected:
    int vitalite_ = 0;

public:
    Parrainage parrainage;
    Genome genome;

private:
    // Fatal: the scenario has no rule for an offer or a return.
    [[noreturn]] static void sans_regle(const char* code);
    struct Deplacement {};
    Individu(Individu& autre, Deplacement);
    // Everything but the genome's decoding.
    void initialise(const Contexte& c, int age0);
};

inline int Individu::donne(int type, const Contexte& c)
{
    auto offre = scenarios::regles(type, c).offre;
    if (!offre)
        sans_regle("4946635234");
    int a = offre(*this, c);
    int cout = pourcentage(a, libres::cout_offre(c.p));
    int montant = bruit(c.tirages, a, c.p.niveau_bruit);
    ajoute_vitalite(sature(-static_cast<std::int64_t>(cout)), 0, c.p);
    return montant;
}

inline int Individu::repond(int type, int montant, const Contexte& c)
{
    auto reponse = scenarios::regles(type, c).reponse;
    if (!reponse)
        sans_regle("53749669230");
    int b = reponse(*this, montant, c);
    int cout = pourcentage(b, libres::cout_retour(c.p));
    int retour = bruit(c.tirages, b, c.p.niveau_bruit);
    ajoute_vitalite(sature(-static_cast<std::int64_t>(cout)), 0, c.p);
    return retour;
}

} // namespace tessara::noyau
