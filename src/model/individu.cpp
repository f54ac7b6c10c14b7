// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/individu.h"

#include <cmath>
#include <memory>
#include <utility>

#include "model/reserve.h"
#include "base/tirages.h"
#include "genetics/optimisation.h"
#include "genetics/genes.h"
#include "genetics/table_genes.h"
#include "model/scenario.h"
#include "genetics/sortie.h"
#include "base/aleatoire.h"
#include "base/compteurs_run.h"
#include "model/contexte.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"
#include "base/tirages.h"

namespace tessara::noyau {

namespace {

// The sanitizers watch each individual as an allocation of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool RESERVE_ACTIVE = false;
#else
// The allocation and release operators both test this constant, so an object taken from a reserve
// block goes back to one, and a heap object goes back to the heap.
constexpr bool RESERVE_ACTIVE = true;
#endif

// Failure is reported as null, not thrown. As the class operators are noexcept too, a new
// expression that gets null skips the constructor and yields null, so its caller has to test the
// pointer.
void* alloue(std::size_t taille, Reserve& reserve, const void* voisin) noexcept
{
    // Larger kinds take the general heap (a coalition record has its own
    // operators).
    if (RESERVE_ACTIVE && taille == sizeof(Individu))
        return reserve.prend(voisin);
    return ::operator new(taille, std::nothrow);
}

} // namespace

void* Individu::operator new(std::size_t taille, Reserve& reserve) noexcept { return alloue(taille, reserve, nullptr); }

void* Individu::operator new(std::size_t taille, Pres pres) noexcept
{
    return alloue(taille, pres.reserve, pres.voisin);
}

// The size test must mirror the one in `alloue`, since nothing else tells the two origins apart. A
// null pointer takes the general path, where deleting it does nothing.
void Individu::operator delete(void* p, std::size_t taille) noexcept
{
    // Every individual of this size came from a reserve's block, which knows
    // its reserve.
    if (RESERVE_ACTIVE && p && taille == sizeof(Individu))
        Reserve::rend_a_son_bloc(p);
    else
        ::operator delete(p);
}

// The language calls this form only when a constructor throws after the matching placement new. No
// size is passed then, so it is supplied here.
void Individu::operator delete(void* p, Reserve&) noexcept { operator delete(p, sizeof(Individu)); }

void Individu::operator delete(void* p, Pres) noexcept { operator delete(p, sizeof(Individu)); }

Individu::Individu(const Contexte& c, int age0) : parrainage(this), genome(c)
{
    initialise(c, age0);
    genome.expression(c.genes);
}

// A newborn starts at age 1, which spares the age draw. Its genome is filled by `croisement`, so
// `expression` has to come after it.
Individu::Individu(const Contexte& c, const Genome& a, const Genome& b)
    : parrainage(this), genome(Genome::ACroiser{}, c)
{
    initialise(c, 1);
    genome.croisement(a, b, c);
    genome.expression(c.genes);
}

// Every field: a field added to the class must be added here.
Individu::Individu(Individu& autre, Deplacement)
    : Maillon(autre), score(autre.score), age(autre.age), age_limite(autre.age_limite), quota(autre.quota),
      rang(autre.rang), efficacite(autre.efficacite), id_coalition(autre.id_coalition),
      meilleur_recu(autre.meilleur_recu), distance_moyenne(autre.distance_moyenne), vitalite_(autre.vitalite_),
      parrainage(std::move(autre.parrainage), this), genome(autre.genome)
{
}

// `vers` must be raw storage, suitably sized and aligned, that does not overlap `de`. The old
// object is destroyed but its memory is not released, and pointers to it must be replaced by the
// returned one.
Individu* Individu::deplace(Individu* de, void* vers)
{
    auto* nouveau = ::new (vers) Individu(*de, Deplacement{});
    de->~Individu();
    return nouveau;
}

void Individu::initialise(const Contexte& c, int age0)
{
    const Parametres& p = c.p;
    Tirages& t = c.tirages;
    // The order of these draws matters: moving, adding or removing one shifts the values that
    // later draws receive. `age_limite` also has to precede `age`, because a founder (`age0` of 0)
    // draws its age with that limit as the bound.
    efficacite = t.dans(100);
    age_limite = bruit(t, p.age_max, p.niveau_bruit);
    age = age0 ? age0 : t.dans(age_limite);
    if (p.simulation == 1) {
        // Any negative score means "not evaluated yet" in this mode; `score_courant` computes the
        // real one on first request.
        score = -10;
    } else {
        meilleur_recu = 0;
        id_coalition = t.dans(9999);
        score = t.dans(100);
    }
    ajoute_vitalite(t.dans(p.vitalite_max), 1, p);
    quota = 0;
    rang = 0;
    distance_moyenne = 0.0f;
}

// Mode 1 replaces the score and any other mode adds to it: from 40, an amount of 5 gives 5 in mode
// 1 and 45 in mode 0.
int Individu::ajoute_score(int montant, int mode)
{
    score = mode == 1 ? montant : somme_saturee(score, montant);
    return score;
}

int Individu::score_courant(const ContexteGenetique& c)
{
    // The result is stored, so the genome is evaluated once unless its score is itself negative.
    // In the other modes a negative score is an ordinary value.
    if (c.p.simulation == 1 && score < 0)
        score = evalue(genome, false, c).score;
    return score;
}

int Individu::recu(int montant, int mode)
{
    meilleur_recu = mode == 1 ? montant : somme_saturee(meilleur_recu, montant);
    return meilleur_recu;
}

int Individu::est_male(const Parametres& p, const TableGenes& genes) const
{
    if (p.simulation == 1)
        return 1;
    return genome.loci[genes.locus_du_gene(GENE_SEXE)].valeur != 0 ? 1 : 0;
}

void Individu::vieillit(const Contexte& c)
{
    const Parametres& p = c.p;
    // The scenario's bonus sees the new age and the vitality after `deperissement`. Nobody is
    // removed here, even below the minimum: `meurt` decides that.
    ++age;
    ajoute_vitalite(p.deperissement, 0, p);
    if (auto bonus = scenarios::regles(p.scenario, c).bonus_individuel)
        ajoute_vitalite(bonus(*this, c), 0, p);
    if (c.tirages.dans(100) < p.taux_accident)
        ajoute_vitalite(p.accident, 0, p);
}

int Individu::meurt(const Contexte& c)
{
    // Reaching the age limit kills, while vitality equal to the minimum does not. Each call that
    // returns 1 adds to `nb_morts`, so ask once per death.
    if (age >= age_limite || vitalite_ < c.p.vitalite_min) {
        ++c.compteurs.nb_morts;
        return 1;
    }
    return 0;
}

int Individu::accepte(const Individu& autre, const Contexte& c) const
{
    auto regle = scenarios::regles(c.p.scenario, c).accepte;
    // A scenario without a rule accepts everyone. The whole `||` expression is the condition of
    // the `?:`.
    return !regle || regle(*this, autre, c) ? 1 : 0;
}

void Individu::planifie_enfants(int n, float m, const Contexte& c)
{
    const Parametres& p = c.p;
    // `n` divides the rank below, hence the check.
    if (n == 0)
        erreur("8569874390");
    if (p.simulation == 1) {
        // The best ranks get close to nombre_max_enfant / 100 children, those
        // past the middle none. The group's mean plays no part here, so a
        // mean of 0 (every member scoring 0) is a valid year.
        int q = static_cast<int>(std::cos(3.14 * rang / n) * p.nombre_max_enfant * 0.01);
        // With `nombre_max_enfant` at 400 and 10 members, rank 0 gets 4, rank 3 gets 2 (2.35
        // truncated), and rank 8 computes -3, raised to 0.
        quota = q < 0 ? 0 : q;
        return;
    }
    quota = tirage(c.tirages, est_male(p, c.genes) ? p.male_esp_enfant : p.nombre_max_enfant);
    if (auto en_plus = scenarios::regles(p.scenario, c).enfants_en_plus)
        quota += en_plus(*this, m, c);
}

void Individu::sans_regle(const char* code) { erreur(code); }

void Individu::debut_interactions(const Contexte& c)
{
    // The scenario's hook runs before the resets, so it can still read last year's values;
    // whatever it writes to these two counters is lost.
    if (auto debut = scenarios::regles(c.p.scenario, c).debut_annee)
        debut(*this, c);
    meilleur_recu = 0;
    quota = 0;
}

void Individu::bilan(const Contexte& c)
{
    unsigned char ligne[Genome::TAILLE];
    // The cap keeps a longer configured genome from overrunning the fixed buffer.
    const int n = c.p.longueur_genome < Genome::TAILLE ? c.p.longueur_genome : Genome::TAILLE;
    genome.en_octets(ligne, n);
    c.sortie.ligne_image(ligne, n);
}

void Individu::affiche(const Contexte& c, int niveau)
{
    Sortie& a = c.sortie;
    const Parametres& p = c.p;
    if (p.simulation == 1) {
        a.tabule(8);
        a.texte("[");
        // Displaying can trigger the pending evaluation and store its score.
        a.entier(score_courant(c));
        if (niveau >= 33 && p.aff_distance)
            a.entier(static_cast<int>(distance_moyenne * 100));
        a.texte("] ");
        if (niveau >= 35)
            a.entier(rang);
        if (niveau >= 40)
            a.entier(montre_meilleur(genome, c));
        return;
    }
    bool actif = locus_actif(genome, 1);
    // The letter gives the sex and its case tells whether locus 1 is active. The levels below are
    // cumulative: 36 also prints what 32, 33 and 35 add.
    a.texte(est_male(p, c.genes) ? (actif ? "M" : "m") : (actif ? "F" : "f"));
    if (niveau >= 32) {
        a.texte(locus_actif(genome, 2) ? "+" : "-");
        a.texte(locus_actif(genome, 3) ? "+" : "-");
    }
    if (niveau >= 33) {
        a.texte("S");
        a.entier(score);
    }
    if (niveau >= 35) {
        a.texte("R");
        a.entier(parrainage.nb_disciples());
    }
    if (niveau >= 36) {
        a.texte("V");
        a.entier(vitalite_);
        a.texte("P");
        a.entier(efficacite);
    }
    if (niveau >= 37) {
        a.texte("G");
        a.entier(valeur_gene(genome, GENE_SEXE, c.genes));
        a.texte("I");
        a.entier(meilleur_recu);
    }
    if (niveau >= 38) {
        a.texte("C");
        a.entier(id_coalition);
    }
    if (niveau >= 33)
        a.texte(" ");
    if (niveau >= 40) {
        affiche_loci(genome, c.genes, a);
        a.fin_ligne();
        a.tabule(8);
    }
}

} // namespace tessara::noyau
