// SPDX-License-Identifier: GPL-3.0-or-later
// The list's rank table against a plain vector under a long random mix of
// the operations the model makes: arrivals first and after the cursor,
// removal at the cursor, walks and picks by rank. Any stale rank shows as a
// wrong member. Then the Fenwick trees and the bit of a rank in a word
// against plain counts.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "model/fenwick.h"
#include "model/liste.h"
#include "model/rangs_membres.h"
#include "support/dossier_temporaire.h"

using namespace tessara::noyau;

namespace {

struct Element : Maillon {};

struct ListeOuverte : Liste {
    using Liste::curseur;
    ~ListeOuverte() override
    {
        while (premier())
            delete retire_courant();
    }
};

} // namespace

using ListeRangs = TestDansDossier;

TEST_F(ListeRangs, NthMemberStaysRightThroughEveryKindOfChange)
{
    ListeOuverte l;
    std::vector<Maillon*> modele;
    std::mt19937 hasard(12345);
    auto au_hasard = [&](int n) { return static_cast<int>(hasard() % static_cast<unsigned>(n)); };
    for (int tour = 0; tour < 20000; ++tour) {
        const int op = au_hasard(10);
        const int n = static_cast<int>(modele.size());
        if (op < 3 || n == 0) {
            auto* e = new Element;
            l.insere(e, 1);
            modele.insert(modele.begin(), e);
        } else if (op < 5) {
            int r = au_hasard(n);
            l.nieme(r);
            auto* e = new Element;
            l.insere(e, 0);
            modele.insert(modele.begin() + r + 1, e);
        } else if (op < 7) {
            int r = au_hasard(n);
            ASSERT_EQ(l.nieme(r), modele[static_cast<std::size_t>(r)]);
            Maillon* e = l.retire_courant();
            if (r == 0)
                EXPECT_TRUE(l.avant_premier());
            else
                EXPECT_EQ(l.courant(), modele[static_cast<std::size_t>(r - 1)]) << "cursor on the predecessor";
            delete e;
            modele.erase(modele.begin() + r);
        } else if (op < 8) {
            // A walk that drops every third member it meets.
            int k = 0;
            if (l.premier())
                do
                    if (++k % 3 == 0)
                        delete l.retire_courant();
                while (l.suivant());
            std::vector<Maillon*> reste;
            for (std::size_t i = 0; i < modele.size(); ++i)
                if ((i + 1) % 3 != 0)
                    reste.push_back(modele[i]);
            modele = reste;
        } else {
            int r = au_hasard(n);
            ASSERT_EQ(l.nieme(r), modele[static_cast<std::size_t>(r)]) << "turn " << tour;
        }
        ASSERT_EQ(l.nombre, static_cast<int>(modele.size()));
    }
}

TEST_F(ListeRangs, RanksOfAFenwickTreeFollowLeavesAndArrivals)
{
    ListeOuverte l;
    std::vector<Maillon*> modele;
    for (int i = 0; i < 300; ++i) {
        auto* e = new Element;
        l.insere(e, 1);
        modele.insert(modele.begin(), e);
    }
    RangsMembres rangs(l);
    std::mt19937 hasard(7);
    for (int tour = 0; tour < 2000; ++tour) {
        ASSERT_EQ(rangs.nombre(), static_cast<int>(modele.size()));
        if (hasard() % 3 == 0 || modele.empty()) {
            auto* e = new Element;
            l.insere(e, 1);
            rangs.ajoute_en_tete(e);
            modele.insert(modele.begin(), e);
        } else {
            int r = static_cast<int>(hasard() % modele.size());
            ASSERT_EQ(rangs.membre(r), modele[static_cast<std::size_t>(r)]);
            l.pointe(rangs.membre(r));
            // A departure right after its rank's lookup, after another
            // rank's, or after an arrival that gave rank r to another member.
            const unsigned ordre = hasard() % 3;
            if (ordre == 1) {
                ASSERT_EQ(rangs.membre(0), modele.front());
            } else if (ordre == 2) {
                auto* e = new Element;
                l.insere(e, 1);
                rangs.ajoute_en_tete(e);
                modele.insert(modele.begin(), e);
                l.pointe(modele[static_cast<std::size_t>(r)]);
            }
            rangs.retire(r);
            delete l.retire_courant();
            modele.erase(modele.begin() + r);
        }
    }
}

TEST_F(ListeRangs, FenwickSearchAndBitOfRankAgreeWithPlainCounts)
{
    std::mt19937_64 hasard(777);
    // Trees of every size up to 70 (past powers of two and their edges),
    // counts changed at random, every unit looked up.
    for (std::size_t n = 1; n <= 70; ++n) {
        std::vector<int> comptes(n), arbre(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i)
            arbre[i + 1] = comptes[i] = static_cast<int>(hasard() % 4);
        fenwick::construit(arbre.data(), n);
        for (int tour = 0; tour < 3; ++tour) {
            const std::size_t i = hasard() % n;
            const int d = comptes[i] > 0 && hasard() % 2 ? -1 : 2;
            comptes[i] += d;
            fenwick::ajoute(arbre.data(), n, i, d);
            int unite = 0;
            for (std::size_t position = 0; position < n; ++position)
                for (int dans = 0; dans < comptes[position]; ++dans, ++unite) {
                    int reste = unite;
                    ASSERT_EQ(fenwick::cherche(arbre.data(), n, reste), position) << n << " " << unite;
                    ASSERT_EQ(reste, dans);
                }
            EXPECT_EQ(fenwick::somme(arbre.data(), n), unite);
        }
    }
    // The place of each set bit of words sparse and dense, the ends included.
    for (int tour = 0; tour < 20000; ++tour) {
        std::uint64_t mot = hasard();
        if (tour % 3 == 0)
            mot &= hasard() & hasard();
        if (tour % 7 == 0)
            mot |= std::uint64_t{1} << 63 | 1;
        for (int bit = 0, rang = 0; bit < 64; ++bit) {
            if (mot >> bit & 1) {
                ASSERT_EQ(fenwick::bit_de_rang(mot, rang++), bit) << std::hex << mot;
            }
        }
    }
    EXPECT_EQ(fenwick::bit_de_rang(~std::uint64_t{0}, 63), 63);
}
