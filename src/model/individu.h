#pragma once
// One member of a group: a genome, its life values, what the year's exchanges
// read and write, and its patron/follower record.

#include <cstddef>
#include <memory>
#include <new>

#include "base/parametres.h"
#include "genetics/genome.h"
#include "genetics/table_genes.h"
#include "model/disciples.h"
#include "model/liste.h"

class Reserve;
namespace scenarios {
struct Contexte;
}

class Individu : public Maillon {
public:
    // Newborns are built with age 1; founders and mutants with 0, which
    // draws their age below their own age limit.
    explicit Individu(int age0);
    // A newborn (age 1) of parents a and b: the random genome every
    // individual draws, then crossover and mutation.
    Individu(const Genome& a, const Genome& b);
    ~Individu() override = default;

    // Individuals live in blocks of contiguous slots (model/reserve.h);
    // `new (Pres{parent}) Individu(1)` puts a newborn next to its parent.
    // Null on exhaustion, like the nothrow form.
    struct Pres {
        const Individu* voisin;
    };
    // Individuals live in the reserve of their run (each run has its own:
    // runs on several threads share nothing), installed while the run is
    // computed on a thread.
    static std::unique_ptr<Reserve> nouvelle_reserve();
    static void installe_reserve(Reserve* r);

    static void* operator new(std::size_t taille);
    static void* operator new(std::size_t taille, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t taille, Pres pres) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
    static void operator delete(void* p, Pres) noexcept { operator delete(p); }

    void affiche(int niveau) override;
    // One row of the genome picture.
    void bilan() override;
    int integre() override { return 1; }
    // The death test; counts the death once in the run's counters when it
    // answers 1. A walk over many members hands the parameters down.
    int meurt() { return meurt(parametres()); }
    virtual int meurt(const Parametres& p);

    // Mode 1 sets, any other mode adds; the result is capped at `vitalite_max`
    // unless the mode is -1. No lower bound.
    int ajoute_vitalite(int montant, short mode) { return ajoute_vitalite(montant, mode, parametres()); }
    int ajoute_vitalite(int montant, short mode, const Parametres& p);
    int vitalite() const { return vitalite_; }
    // Mode 1 sets, any other mode adds.
    int ajoute_score(int montant, int mode);
    // In the optimisation mode a score not evaluated yet is evaluated first.
    int score_courant() { return score_courant(parametres()); }
    int score_courant(const Parametres& p);
    int recu(int montant, int mode);

    int est_male() const { return est_male(parametres(), table_genes()); }
    int est_male(const Parametres& p, const TableGenes& genes) const;
    int peut_procreer() const { return peut_procreer(parametres()); }
    int peut_procreer(const Parametres& p) const { return age >= p.age_reproduction && quota > 0; }
    void vieillit();
    // Mate acceptance, by the scenario's rule (model/scenarios/).
    int accepte(const Individu& autre) const;
    // Children quota of the year, from the group size n and mean score m.
    void planifie_enfants(int n, float m);
    // Amount offered in an exchange of scenario `type` (3, 4 or 7), noise
    // drawn; pays its cost.
    // The rounds of exchanges hand the run down (`c`); alone, it is looked up.
    int donne(int type);
    int donne(int type, const scenarios::Contexte& c);
    // Amount returned for `montant` received; pays its cost.
    int repond(int type, int montant);
    int repond(int type, int montant, const scenarios::Contexte& c);
    // Yearly reset before the exchanges, with the scenario's own start.
    void debut_interactions();

    // What a year's walks read comes first, next to the list links; the
    // genome's decoded loci lead it, its bits (read at birth) come last.
    int score = 0;
    int age = 0;
    int age_limite = 0;
    int quota = 0; // responses given during the exchanges, then children allowed
    int rang = 0;
    int efficacite = 0; // drawn once in [0, 100); shown as "P"
    int id_coalition = 0; // in [0, 9999)
    int meilleur_recu = 0;
    float distance_moyenne = 0.0f;

protected:
    int vitalite_ = 0;

public:
    Parrainage parrainage;
    Genome genome;

private:
    // Everything but the genome's decoding.
    void initialise(int age0);
};
