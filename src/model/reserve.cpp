// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/reserve.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "base/erreur.h"

namespace tessara::noyau {

// A block is TAILLE_BLOC bytes aligned on TAILLE_BLOC: the block of any slot
// is its address rounded down. Slots never used yet are taken in address
// order; freed ones are chained through their first bytes.
struct Reserve::Bloc {
    Reserve* proprietaire;
    bool seul;             // allocated alone, not carved out of a piece
    void* libre = nullptr; // chain of freed slots
    std::size_t neufs = 0; // slots never used yet start at this index
    std::size_t occupes = 0;
    bool dans_liste = false; // in `avec_place_`

    unsigned char* slot(std::size_t i) { return reinterpret_cast<unsigned char*>(this) + debut() + i * proprietaire->taille_; }
    static constexpr std::size_t debut()
    {
        return (sizeof(Bloc) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    }
};

Reserve::Reserve(std::size_t taille)
    : taille_((taille + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t))
{
    if (taille_ < sizeof(void*))
        taille_ = alignof(std::max_align_t);
    par_bloc_ = (TAILLE_BLOC - Bloc::debut()) / taille_;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long octets_page = ::sysconf(_SC_PAGE_SIZE);
    const std::size_t memoire = pages > 0 && octets_page > 0
                                    ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(octets_page)
                                    : SIZE_MAX / 2;
    blocs_max_ = memoire / 4 * 3 / TAILLE_BLOC;
}

bool Reserve::a_place_pour(std::int64_t n) const
{
    if (n <= 0)
        return true;
    const auto libres = static_cast<std::int64_t>(blocs_max_ > blocs_.size() ? blocs_max_ - blocs_.size() : 0);
    return n / static_cast<std::int64_t>(par_bloc_) < libres;
}

Reserve::~Reserve()
{
    for (Bloc* b : blocs_) {
        const bool seul = b->seul;
        b->~Bloc();
        if (seul)
            std::free(b);
    }
    for (void* morceau : morceaux_)
        std::free(morceau);
}

void* Reserve::memoire_de_bloc(bool& seul) noexcept
{
    seul = blocs_.size() < BLOCS_SEULS;
    if (seul)
        return std::aligned_alloc(TAILLE_BLOC, TAILLE_BLOC);
    if (restants_ == 0) {
        void* morceau = std::aligned_alloc(TAILLE_MORCEAU, TAILLE_MORCEAU);
        if (!morceau)
            return nullptr;
        try {
            morceaux_.push_back(morceau);
        } catch (...) {
            std::free(morceau);
            return nullptr;
        }
#ifdef MADV_HUGEPAGE
        // Only advice: where the system has no huge page to give, the piece
        // is ordinary memory.
        ::madvise(morceau, TAILLE_MORCEAU, MADV_HUGEPAGE);
#endif
        prochain_ = static_cast<unsigned char*>(morceau);
        restants_ = TAILLE_MORCEAU / TAILLE_BLOC;
    }
    void* memoire = prochain_;
    prochain_ += TAILLE_BLOC;
    --restants_;
    return memoire;
}

void Reserve::rend_memoire_de_bloc(void* memoire, bool seul) noexcept
{
    if (seul) {
        std::free(memoire);
    } else {
        // The last block carved: the piece takes it back.
        prochain_ -= TAILLE_BLOC;
        ++restants_;
    }
}

Reserve::Bloc* Reserve::bloc_de(const void* p) const noexcept
{
    // A block starts at a multiple of its size: its address is the pointer's, masked.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    auto* b = reinterpret_cast<Bloc*>(reinterpret_cast<std::uintptr_t>(p) & ~(TAILLE_BLOC - 1));
    // Births and deaths come group by group, mostly in the same block as the
    // last: that one is not searched for again (blocks live as long as the
    // reserve).
    if (b == dernier_bloc_)
        return b;
    // Only the blocks' own memory is read: any other object has none.
    auto i = std::lower_bound(blocs_.begin(), blocs_.end(), b);
    if (i == blocs_.end() || *i != b)
        return nullptr;
    dernier_bloc_ = b;
    return b;
}

void* Reserve::prend_dans(Bloc* b) noexcept
{
    void* s;
    if (b->libre) {
        s = b->libre;
        b->libre = *static_cast<void**>(s);
    } else if (b->neufs < par_bloc_) {
        s = b->slot(b->neufs++);
    } else {
        return nullptr;
    }
    ++b->occupes;
    return s;
}

void* Reserve::prend(const void* voisin) noexcept
{
    if (Bloc* b = voisin ? bloc_de(voisin) : nullptr)
        if (void* s = prend_dans(b))
            return s;
    while (!avec_place_.empty()) {
        Bloc* b = avec_place_.back();
        if (void* s = prend_dans(b))
            return s;
        b->dans_liste = false;
        avec_place_.pop_back();
    }
    if (blocs_.size() >= blocs_max_) {
        try {
            precise_erreur("les individus occupent " + std::to_string(octets_max() >> 20) +
                           " Mo, les trois quarts de la mémoire de cette machine : la population grandit plus que "
                           "la machine ne peut porter (voir taille_max_population, nombre_max_enfant, "
                           "male_esp_enfant, nombre_mutants_depart, parametre7)");
        } catch (...) {
        }
        return nullptr;
    }
    bool seul = true;
    void* memoire = memoire_de_bloc(seul);
    if (!memoire)
        return nullptr;
    Bloc* b = new (memoire) Bloc{this, seul};
    try {
        blocs_.insert(std::upper_bound(blocs_.begin(), blocs_.end(), b), b);
        // Room for every block: `rend` never has to grow the list.
        avec_place_.reserve(blocs_.size());
        avec_place_.push_back(b);
    } catch (...) {
        blocs_.erase(std::remove(blocs_.begin(), blocs_.end(), b), blocs_.end());
        b->~Bloc();
        rend_memoire_de_bloc(memoire, seul);
        return nullptr;
    }
    b->dans_liste = true;
    return prend_dans(b);
}

void Reserve::rend_a_son_bloc(void* slot) noexcept
{
    if (!slot)
        return;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the slot's block, as in bloc_de
    auto* b = reinterpret_cast<Bloc*>(reinterpret_cast<std::uintptr_t>(slot) & ~(TAILLE_BLOC - 1));
    b->proprietaire->rend_dans(b, slot);
}

void Reserve::rend(void* slot) noexcept
{
    if (slot)
        rend_dans(bloc_de(slot), slot);
}

void Reserve::rend_dans(Bloc* b, void* slot) noexcept
{
    *static_cast<void**>(slot) = b->libre;
    b->libre = slot;
    --b->occupes;
    if (!b->dans_liste) {
        avec_place_.push_back(b); // within the capacity reserved for every block
        b->dans_liste = true;
    }
}

} // namespace tessara::noyau
