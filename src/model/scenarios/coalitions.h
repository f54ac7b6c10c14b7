// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The records of scenario 4's yearly coalition summary (the scenario's rules
// are in coalitions.cpp).

#include <unordered_map>

#include "model/individu.h"
#include "model/groupe.h"

namespace tessara::noyau {

// A coalition's summary record: an individual that holds the values of the
// coalition's best scorer, with the coalition's size and best efficacite.
// It never dies.
class Coalition : public Individu {
public:
    explicit Coalition(const Contexte& c);
    // Records live on the general heap, not in the run's reserve.
    static void* operator new(std::size_t taille, const std::nothrow_t&) noexcept
    {
        return ::operator new(taille, std::nothrow);
    }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
    static void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

    void affiche(const Contexte& c, int niveau) override;
    int meurt(const Contexte&) override { return 0; }
    // Takes score, vitality, best amount received, rank and efficacite of x.
    void copie_membre(Individu& x, const Contexte& c);

    int effectif = 0;
    int efficacite_max = 0;
};

// The coalitions of a group: one `Coalition` record per coalition
// identifier, living only during the summary.
class ListeCoalitions : public Groupe {
public:
    explicit ListeCoalitions(const Contexte& c) : Groupe(c, -1) {}
    // The record of an identifier (cursor on it). When absent: a new record,
    // not yet added, with `cree`; fatal without.
    Coalition* trouve_coalition(int id, int cree);
    // Rescales every record's efficacite around the mean; returns how many
    // coalitions have their best scorer among their most efficient members.
    int classe_coalitions();

private:
    std::unordered_map<int, Coalition*> par_identifiant_;
    int indexes_ = 0; // records in the index, the last ones of the list
};

} // namespace tessara::noyau
