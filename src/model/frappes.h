// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The population cap's random strikes, on arrays. Each strike draws an
// individual of the whole population and lowers its vitality; at scale the
// member records do not fit the processor's caches, and striking the records
// themselves cost a cache miss or two per strike. Here every member of every
// group stands in one array with its vitality beside it, a Fenwick tree per
// group counts those still alive and one more counts each group's: a strike
// reads and writes these arrays only. `applique` then writes the struck
// vitalities back and takes the dead out of their groups, group by group in
// list order, and leaves every group, its counts and its cursor exactly as
// striking the members one by one through the lists would have.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessara::noyau {

struct Contexte;
class Groupe;
class Individu;
class Liste;

class Frappes {
public:
    // Every member of every group of `groupes` (a population's list of
    // groups) as it stands; moves the list's cursor, each group's cursor
    // stays where it was.
    Frappes(Liste& groupes, const Contexte& c);

    // Strikes individual r of the population (0 <= r < the members still
    // alive, counted group after group in list order) with the `accident`
    // vitality change; true when it died, a death then counted in the run's
    // counters as `Individu::meurt` counts it.
    bool frappe(int r);
    // The vitalities written back and the dead out of their groups and freed.
    // Once; the strikes are over.
    void applique();

private:
    // A group of at most this many members keeps its living members' places
    // in rank order, one read per strike and a short move per death; a
    // larger one a Fenwick tree of them, logarithmic in both.
    static constexpr std::size_t PETIT_GROUPE = 128;
    struct Place {
        Groupe* groupe;
        std::size_t debut; // first member in `membres_`
        std::size_t taille;
        std::size_t vivants;
        // The member last struck (place in `membres_`), when any.
        std::ptrdiff_t dernier = -1;
    };
    enum : std::uint8_t { FRAPPE = 1,
                          MORT = 2,
                          AGE_ATTEINT = 4 };

    const Contexte& contexte_;
    std::vector<Place> groupes_;
    std::vector<Individu*> membres_;
    std::vector<int> vitalites_;
    std::vector<std::uint8_t> etats_;
    // Group g's living members at rangs_[debut + g ...], taille + 1 entries:
    // for a small group their places within the group in rank order, for a
    // large one the Fenwick tree of who is alive. `effectifs_` is the tree
    // of the groups' sizes.
    std::vector<int> rangs_;
    std::vector<int> effectifs_;
    bool applique_ = false;
};

} // namespace tessara::noyau
