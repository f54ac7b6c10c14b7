// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fenwick trees of counts, for the loops that draw one of many members and
// then remove it: the member of a given rank is found, and a count changed,
// in logarithmic time. A tree of n positions lives in t[0..n], t[0] unused;
// t[i] holds the counts of positions (i - lowbit(i), i], 1-based.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessara::noyau::fenwick {

inline std::size_t bit_bas(std::size_t i) { return i & (~i + 1); }

// t[1..n] hold the counts of the n positions; they become their tree.
inline void construit(int* t, std::size_t n)
{
    for (std::size_t i = 1; i <= n; ++i)
        if (std::size_t parent = i + bit_bas(i); parent <= n)
            t[parent] += t[i];
}

// Adds d to the count of position `position` (0-based).
inline void ajoute(int* t, std::size_t n, std::size_t position, int d)
{
    for (std::size_t i = position + 1; i <= n; i += bit_bas(i))
        t[i] += d;
}

// The total of the first `premieres` positions.
inline int somme(const int* t, std::size_t premieres)
{
    int s = 0;
    for (; premieres > 0; premieres -= bit_bas(premieres))
        s += t[premieres];
    return s;
}

// The position (0-based) that holds unit `reste` (0-based) of the counts in
// position order, when reste < the total; `reste` becomes the unit's place
// within that position.
inline std::size_t cherche(const int* t, std::size_t n, int& reste_)
{
    int reste = reste_; // kept in a register, not stored at each step
    std::size_t position = 0;
    std::size_t pas = 1;
    while (pas * 2 <= n)
        pas *= 2;
    // Without a branch on the counts: half of those branches would go the
    // unforeseen way, and a draw over thousands of positions took a dozen
    // of them. Past the end, position 0 is read and not taken.
    for (; pas; pas /= 2) {
        const std::size_t suivante = position + pas;
        const bool dedans = suivante <= n;
        const int compte = t[dedans ? suivante : 0];
        // All ones when the step is taken, else 0.
        const std::size_t pris = std::size_t{0} - static_cast<std::size_t>(dedans & (compte <= reste));
        position += pas & pris;
        reste -= compte & static_cast<int>(pris);
    }
    reste_ = reste;
    return position;
}

// The place (0 to 63) of set bit `r` (0-based, from the low end) of `mot`,
// which has more than r bits set. Without a loop or a branch on the bits:
// the bytes' counts side by side (their running totals by one product),
// the byte holding it, then a table lookup within that byte.
inline int bit_de_rang(std::uint64_t mot, int r)
{
    constexpr std::uint64_t UNS = 0x0101010101010101ULL;
    constexpr std::uint64_t HAUTS = 0x8080808080808080ULL;
    static constexpr auto PLACES = [] {
        std::array<std::array<std::uint8_t, 8>, 256> t{};
        for (int octet = 0; octet < 256; ++octet)
            for (int bit = 0, vus = 0; bit < 8; ++bit)
                if (octet >> bit & 1)
                    t[static_cast<std::size_t>(octet)][static_cast<std::size_t>(vus++)] = static_cast<std::uint8_t>(bit);
        return t;
    }();
    std::uint64_t x = mot - ((mot >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    const std::uint64_t cumuls = x * UNS; // byte i: bits set in bytes 0 to i
    // High bit of byte i set when its running total is at most r: those
    // bytes come first, and their number is the byte sought.
    const std::uint64_t avant = ((static_cast<std::uint64_t>(r) * UNS | HAUTS) - cumuls) & HAUTS;
    const auto octet = static_cast<unsigned>(((avant >> 7) * UNS) >> 56);
    const auto deja = static_cast<int>(((cumuls << 8) >> (8 * octet)) & 0xff);
    const auto bits = static_cast<std::size_t>((mot >> (8 * octet)) & 0xff);
    return static_cast<int>(8 * octet) + PLACES[bits][static_cast<std::size_t>(r - deja)];
}

} // namespace tessara::noyau::fenwick
