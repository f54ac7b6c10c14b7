// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Patron and follower links of the patronage scenario.
//
// Every individual holds a `Parrainage` record. A follower has at most one
// patron; a patron keeps its followers in a `Disciples` list of `Disciple`
// links. Destroying a link is what detaches its follower, so both sides of a
// link always agree.

#include <string>

#include <memory>

#include "model/liste.h"

namespace tessara::noyau {

class Individu;
class Sortie;
struct Numeros;
class Parrainage;

// One follower in a patron's list.
class Disciple : public Maillon {
public:
    Disciple(Parrainage* suiveur, int cle);
    // Detaches the follower: no patron, no offer.
    ~Disciple() override;
    int integre() override { return suiveur != nullptr; }

    Parrainage* suiveur;
    // What the follower returned when it joined.
    int cle;
};

class Disciples : public Liste {
public:
    static constexpr int CLE_VIDE = 100;

    Disciples() = default;
    int integre() override { return 1; }
    // Frees the links still held (their followers are detached).
    ~Disciples() override;

    // Newest first.
    void ajoute(Parrainage* suiveur, int cle);
    // Takes the follower's link off and destroys it.
    void retire(Parrainage* suiveur);
    // Destroys every link.
    void vide();

    // Smallest key among the disciples, and never above 100 (100 when empty).
    int cle_min = CLE_VIDE;
};

// A record's follower list, made on first use and then kept (emptied every
// year): most individuals never lead anyone. Read-only uses of a record that
// has none see an empty list.
class ListeDisciples {
public:
    Disciples* operator->() { return liste(); }
    const Disciples* operator->() const { return liste_ ? liste_.get() : &vide(); }
    bool existe() const { return liste_ != nullptr; }

private:
    Disciples* liste();
    static const Disciples& vide();
    std::unique_ptr<Disciples> liste_;
};

class Parrainage {
public:
    explicit Parrainage(Individu* proprietaire = nullptr);
    // Leaves the patron (whose `apport` is kept) and detaches the followers.
    ~Parrainage();
    Parrainage(const Parrainage&) = delete;
    Parrainage& operator=(const Parrainage&) = delete;
    // The record of an individual moved in memory (`Individu::deplace`),
    // which has no patron and no follower: its values, for its new owner;
    // `autre` keeps none.
    Parrainage(Parrainage&& autre, Individu* proprietaire);
    // No patron and no follower: nothing points at this record.
    bool sans_lien() const { return !parrain && (!disciples.existe() || disciples->nombre == 0); }

    // The yearly reset: no patron, no followers, a new start amount and
    // capacity, no alliance number.
    void reinitialise(int montant, int capacite);
    // Leaves the patron, taking `montant` back from its `apport`.
    void quitte_parrain(int montant);
    // Leaves the current patron (taking `montant` back from it) and joins
    // `nouveau`, bringing it `montant`. Returns `nouveau`.
    Parrainage* prend_parrain(Parrainage* nouveau, int offre, int cle, int montant);
    // 1 while below capacity, or when `cle` beats the smallest key held.
    int peut_accueillir(int cle) const;
    int nb_disciples() const;
    // Whether `montant` beats what the current patron offered.
    bool offre_depassee(int montant) const { return montant > offre; }
    // Drawn from the run's alliance counter the first time it is asked for.
    int numero_alliance(Numeros& numeros);
    // Reports one pair (patron, follower) per disciple to `sortie`, each
    // follower numbered before its patron.
    void rapporte_alliances(Numeros& numeros, Sortie& sortie);
    // The individual that holds this record (never used here).
    Individu* proprietaire() const { return proprietaire_; }

    Parrainage* parrain = nullptr;
    int offre = 0;
    int capacite = 0;
    int apport = 0;
    ListeDisciples disciples;

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

private:
    void libere_disciples();

    int numero_alliance_ = -1;
    Individu* proprietaire_;
};

// The alliance pairs of a group of `nombre` members, reported around the
// members' `rapporte_alliances` calls: the start, with a fresh alliance
// counter, then the end with the number of individuals that were numbered.
void debut_alliances(int nombre, Numeros& numeros, Sortie& sortie);
void fin_alliances(int nombre, Numeros& numeros, Sortie& sortie);

} // namespace tessara::noyau
