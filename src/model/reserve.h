#pragma once
// Where individuals live: blocks of contiguous slots of one size, reused as
// individuals die, so that a birth in steady state allocates nothing. A slot
// asked for next to a given object comes from that object's block when it
// has room: a group's newborns settle next to their parents, and a walk over
// a group stays within a few blocks.

#include <cstddef>
#include <vector>

class Reserve {
public:
    // Slots of `taille` bytes, aligned for any object.
    explicit Reserve(std::size_t taille);
    ~Reserve();
    Reserve(const Reserve&) = delete;
    Reserve& operator=(const Reserve&) = delete;

    // A slot, in the block of `voisin` when it has room (`voisin` null or
    // from elsewhere: any block); null when memory is exhausted.
    void* prend(const void* voisin = nullptr) noexcept;
    // Gives a slot of this reserve back.
    void rend(void* slot) noexcept;
    // Whether `p` lies in one of this reserve's blocks.
    bool contient(const void* p) const noexcept { return bloc_de(p) != nullptr; }

    std::size_t taille() const { return taille_; }
    std::size_t blocs() const { return blocs_.size(); }
    static constexpr std::size_t TAILLE_BLOC = 64 * 1024;

private:
    struct Bloc;
    Bloc* bloc_de(const void* p) const noexcept;
    void* prend_dans(Bloc* b) noexcept;

    std::size_t taille_;
    std::size_t par_bloc_;
    std::vector<Bloc*> blocs_;
    std::vector<Bloc*> avec_place_; // blocks that had a free slot when last seen
};
