// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The members of a list by rank, for loops that draw a rank, then strike or
// move that member: a Fenwick tree over the members' slots, in logarithmic
// time per draw however large the list. Members may leave from anywhere and
// arrive first (the slots run last rank first, so an arrival is one more
// slot); the list itself is changed by the caller, in step.

#include <vector>

#include "model/liste.h"

namespace tessara::noyau {

class RangsMembres {
public:
    // The members of `l` as they stand now (moves its cursor).
    explicit RangsMembres(Liste& l);
    // The members of a list given in list order.
    explicit RangsMembres(std::vector<Maillon*> membres);

    // The member of rank r (0 is the first), 0 <= r < nombre().
    Maillon* membre(int r) const
    {
        dernier_rang_ = r;
        dernier_slot_ = slot(r);
        return slots_[dernier_slot_];
    }
    // Member of rank r leaves (the slot `membre` just found for r is not
    // looked up again).
    void retire(int r);
    // `m` arrives first.
    void ajoute_en_tete(Maillon* m);
    int nombre() const { return presents_; }

private:
    // The tree over `slots_`, filled in list order.
    void ordonne();
    std::size_t slot(int r) const;

    std::vector<Maillon*> slots_;
    std::vector<int> arbre_; // arbre_[i]: members present in slots (i - lowbit(i), i], 1-based
    int presents_ = 0;
    // The last rank `membre` looked up and its slot; -1 once a departure or
    // an arrival has moved the ranks.
    mutable int dernier_rang_ = -1;
    mutable std::size_t dernier_slot_ = 0;
};

} // namespace tessara::noyau
