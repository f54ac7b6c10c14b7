// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where individuals live: blocks of contiguous slots of one size, reused as
// individuals die, so that a birth in steady state allocates nothing. A slot
// asked for next to a given object comes from that object's block when it
// has room: a group's newborns settle next to their parents, and a walk over
// a group stays within a few blocks.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessara::noyau {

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
    // Gives a slot back to the reserve whose block holds it (any reserve's
    // slot, found from its address alone).
    static void rend_a_son_bloc(void* slot) noexcept;
    // Whether `p` lies in one of this reserve's blocks.
    bool contient(const void* p) const noexcept { return bloc_de(p) != nullptr; }

    std::size_t taille() const { return taille_; }
    std::size_t blocs() const { return blocs_.size(); }
    static constexpr std::size_t TAILLE_BLOC = std::size_t{64} * 1024;
    // The first blocks are allocated one by one; past them, blocks are
    // carved out of pieces of TAILLE_MORCEAU bytes that the system is asked
    // to back with huge pages: a population that outgrows the processor's
    // caches then misses far less in the translation of its addresses, and
    // a small run keeps its few blocks.
    static constexpr std::size_t BLOCS_SEULS = 32;
    static constexpr std::size_t TAILLE_MORCEAU = std::size_t{2} << 20;

    // The reserve grows to three quarters of the machine's memory at most:
    // past that `prend` gives null (with the reason for the fatal error
    // that follows), where the system would otherwise kill the process
    // with nothing saved. `limite` sets another bound, in bytes.
    std::size_t octets_max() const { return blocs_max_ * TAILLE_BLOC; }
    void limite(std::size_t octets) { blocs_max_ = octets / TAILLE_BLOC; }
    // Whether `n` more slots fit under the bound (counting whole blocks).
    bool a_place_pour(std::int64_t n) const;

private:
    struct Bloc;
    Bloc* bloc_de(const void* p) const noexcept;
    void* prend_dans(Bloc* b) noexcept;
    void rend_dans(Bloc* b, void* slot) noexcept;
    // A block's memory (`seul`: allocated alone), or null; and back.
    void* memoire_de_bloc(bool& seul) noexcept;
    void rend_memoire_de_bloc(void* memoire, bool seul) noexcept;

    std::size_t taille_;
    std::size_t par_bloc_;
    std::size_t blocs_max_;
    std::vector<Bloc*> blocs_;
    std::vector<Bloc*> avec_place_;        // blocks that had a free slot when last seen
    mutable Bloc* dernier_bloc_ = nullptr; // the last block `bloc_de` found
    std::vector<void*> morceaux_;
    unsigned char* prochain_ = nullptr; // the next block of the last piece
    std::size_t restants_ = 0;          // blocks still in it
};

} // namespace tessara::noyau
