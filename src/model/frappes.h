// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The population cap's random strikes, on arrays. Each strike draws an
// individual of the whole population and lowers its vitality; at scale the
// member records do not fit the processor's caches, and striking the records
// themselves cost a cache miss or two per strike. Here every member of every
// group stands in one array with its vitality beside it, and who is still
// alive is kept a bit per member with the counts in Fenwick trees (below):
// a strike reads and writes these arrays only. `applique` then writes the struck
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
    // Nobody yet: the groups are then given one by one, in list order, by a
    // walk that reads their members anyway (the removal of the dead).
    explicit Frappes(const Contexte& c) : contexte_(c) {}
    // Group g with its members in list order. An empty group is not kept:
    // nobody in it can be struck.
    void ajoute_groupe(Groupe* g, const std::vector<Individu*>& membres);

    // Strikes individual r of the population (0 <= r < the members still
    // alive, counted group after group in list order) with the `accident`
    // vitality change; true when it died, a death then counted in the run's
    // counters as `Individu::meurt` counts it.
    bool frappe(int r);
    // The vitalities written back and the dead out of their groups and freed.
    // Once; the strikes are over.
    void applique();

    // After `applique`, the groups as the cap left them, in list order:
    // group i and its members in list order, without a read of any member.
    // A group the cap emptied is listed with no one.
    std::size_t nb_groupes() const { return groupes_.size(); }
    Groupe* groupe(std::size_t i) const { return groupes_[i].groupe; }
    Individu* const* membres(std::size_t i) const { return membres_.data() + groupes_[i].debut; }
    std::size_t nombre(std::size_t i) const { return groupes_[i].taille; }

private:
    // The blocks and the trees, once every group is in.
    void prepare();

    struct Place {
        Groupe* groupe;
        std::size_t debut;  // first member in `membres_`
        std::size_t taille; // after `applique`, the survivors (first)
        std::size_t bloc;   // first block in `masques_`
        std::size_t blocs;  // how many
        // The member last struck (place in `membres_`), when any.
        std::ptrdiff_t dernier = -1;
    };
    enum : std::uint8_t { FRAPPE = 1,
                          MORT = 2,
                          AGE_ATTEINT = 4 };

    const Contexte& contexte_;
    std::vector<Place> groupes_;
    std::vector<Individu*> membres_;
    // Side by side, what a strike reads and writes of a member: one cache
    // line, not two.
    struct Etat {
        int vitalite;
        std::uint8_t drapeaux;
    };
    std::vector<Etat> etats_;
    // Who is alive, a bit per member, a group's members in blocks of 64
    // from its first block on; group g's Fenwick tree of its blocks' counts
    // at comptes_[bloc + g], blocs + 1 entries. `effectifs_` is the tree of
    // the groups' sizes. A strike finds its group, then the block, then the
    // bit: a few reads in arrays that stay in the processor's caches.
    std::vector<std::uint64_t> masques_;
    std::vector<int> comptes_;
    std::vector<int> effectifs_;
    bool prete_ = false;
    bool applique_ = false;
};

} // namespace tessara::noyau
