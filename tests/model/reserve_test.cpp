// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/reserve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace tessara::noyau;

namespace {
std::uintptr_t bloc(const void* p) { return reinterpret_cast<std::uintptr_t>(p) / Reserve::TAILLE_BLOC; }
} // namespace

TEST(Reserve, SlotsAreDistinctAlignedAndReusedWithoutNewBlocks)
{
    Reserve r(600);
    std::vector<void*> pris;
    for (int i = 0; i < 1000; ++i) {
        void* p = r.prend();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
        std::memset(p, i & 0xFF, 600); // a slot is wholly the caller's
        EXPECT_TRUE(r.contient(p));
        pris.push_back(p);
    }
    EXPECT_EQ(std::set<void*>(pris.begin(), pris.end()).size(), pris.size());
    const std::size_t blocs = r.blocs();
    EXPECT_LE(blocs, 1000 * 608 / (Reserve::TAILLE_BLOC - 64) + 1);
    // Steady state: as many back as taken, and no new block.
    for (int tour = 0; tour < 5; ++tour) {
        for (std::size_t i = tour; i < pris.size(); i += 2)
            r.rend(pris[i]);
        for (std::size_t i = tour; i < pris.size(); i += 2)
            pris[i] = r.prend();
    }
    EXPECT_EQ(r.blocs(), blocs);
    int local = 0;
    EXPECT_FALSE(r.contient(&local));
}

TEST(Reserve, ASlotAskedNextToAnotherComesFromItsBlockWhenThereIsRoom)
{
    Reserve r(1000);
    std::vector<void*> pris;
    for (int i = 0; i < 400; ++i)
        pris.push_back(r.prend());
    ASSERT_GE(r.blocs(), 3u);
    void* voisin = pris[10];
    r.rend(pris[11]);
    r.rend(pris.back()); // the last block now has room too, and was seen last
    void* p = r.prend(voisin);
    EXPECT_EQ(bloc(p), bloc(voisin));
    // A full block: any other.
    void* q = r.prend(voisin);
    EXPECT_NE(bloc(q), bloc(voisin));
    int etranger = 0;
    EXPECT_NE(r.prend(&etranger), nullptr);
}

TEST(Reserve, StopsAtItsBoundAndSaysHowManyMoreFit)
{
    Reserve r(600);
    // Three quarters of the machine's memory by default.
    EXPECT_GT(r.octets_max(), 0u);
    EXPECT_FALSE(r.a_place_pour(std::int64_t{1} << 50));
    r.limite(2 * Reserve::TAILLE_BLOC);
    const std::int64_t par_bloc = (Reserve::TAILLE_BLOC - 64) / 608;
    EXPECT_TRUE(r.a_place_pour(par_bloc));
    EXPECT_FALSE(r.a_place_pour(3 * par_bloc));
    std::vector<void*> pris;
    while (void* p = r.prend())
        pris.push_back(p);
    // Two blocks' worth, then null (the caller's fatal error), and a slot
    // given back can be taken again.
    EXPECT_EQ(r.blocs(), 2u);
    EXPECT_GE(static_cast<std::int64_t>(pris.size()), 2 * par_bloc - 2);
    EXPECT_FALSE(r.a_place_pour(1));
    r.rend(pris.back());
    EXPECT_NE(r.prend(), nullptr);
}

TEST(Reserve, BlocksPastTheFirstComeFromPiecesAndEachSlotFindsItsOwn)
{
    // Enough slots for three pieces past the blocks allocated alone; every
    // slot is still found in its block, given back from its address alone,
    // and taken again without a new block.
    Reserve r(1000);
    const std::size_t par_bloc = (Reserve::TAILLE_BLOC - 64) / 1008;
    const std::size_t blocs = Reserve::BLOCS_SEULS + 3 * (Reserve::TAILLE_MORCEAU / Reserve::TAILLE_BLOC);
    std::vector<void*> pris;
    for (std::size_t i = 0; i < blocs * par_bloc; ++i) {
        void* p = r.prend(pris.empty() ? nullptr : pris.back());
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, 1000);
        pris.push_back(p);
    }
    EXPECT_EQ(r.blocs(), blocs);
    std::set<std::uintptr_t> distincts;
    for (void* p : pris) {
        ASSERT_TRUE(r.contient(p));
        distincts.insert(bloc(p));
    }
    EXPECT_EQ(distincts.size(), blocs);
    // The blocks past the first lie in three pieces, each aligned on its size.
    std::set<std::uintptr_t> morceaux;
    for (std::size_t i = Reserve::BLOCS_SEULS * par_bloc; i < pris.size(); ++i)
        morceaux.insert(reinterpret_cast<std::uintptr_t>(pris[i]) / Reserve::TAILLE_MORCEAU);
    EXPECT_EQ(morceaux.size(), 3u);
    for (std::size_t i = 0; i < pris.size(); i += 3)
        Reserve::rend_a_son_bloc(pris[i]);
    for (std::size_t i = 0; i < pris.size(); i += 3)
        pris[i] = r.prend(pris[i + 1 < pris.size() ? i + 1 : 0]);
    EXPECT_EQ(r.blocs(), blocs);
    EXPECT_EQ(std::set<void*>(pris.begin(), pris.end()).size(), pris.size());
}
