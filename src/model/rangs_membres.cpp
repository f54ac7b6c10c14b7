// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/rangs_membres.h"

namespace tessara::noyau {

namespace {
std::size_t bit_bas(std::size_t i) { return i & (~i + 1); }
} // namespace

RangsMembres::RangsMembres(Liste& l)
{
    if (l.premier())
        do
            slots_.push_back(l.courant());
        while (l.suivant());
    // Last rank first.
    for (std::size_t a = 0, b = slots_.size(); a + 1 < b; ++a, --b)
        std::swap(slots_[a], slots_[b - 1]);
    presents_ = static_cast<int>(slots_.size());
    arbre_.assign(slots_.size() + 1, 1);
    arbre_[0] = 0;
    for (std::size_t i = 1; i < arbre_.size(); ++i)
        if (std::size_t parent = i + bit_bas(i); parent < arbre_.size())
            arbre_[parent] += arbre_[i];
}

int RangsMembres::somme(std::size_t n) const
{
    int s = 0;
    for (; n > 0; n -= bit_bas(n))
        s += arbre_[n];
    return s;
}

std::size_t RangsMembres::slot(int r) const
{
    // Rank r is the (presents - 1 - r)-th present slot counting from slot 0:
    // the last slot whose prefix count stays at or below that.
    int reste = presents_ - 1 - r;
    std::size_t position = 0;
    std::size_t pas = 1;
    while (pas * 2 < arbre_.size())
        pas *= 2;
    for (; pas; pas /= 2)
        if (position + pas < arbre_.size() && arbre_[position + pas] <= reste) {
            position += pas;
            reste -= arbre_[position];
        }
    return position;
}

void RangsMembres::retire(int r)
{
    const std::size_t s = r == dernier_rang_ ? dernier_slot_ : slot(r);
    dernier_rang_ = -1;
    slots_[s] = nullptr;
    for (std::size_t i = s + 1; i < arbre_.size(); i += bit_bas(i))
        --arbre_[i];
    --presents_;
}

void RangsMembres::ajoute_en_tete(Maillon* m)
{
    dernier_rang_ = -1;
    slots_.push_back(m);
    const std::size_t i = slots_.size();
    arbre_.push_back(1 + somme(i - 1) - somme(i - bit_bas(i)));
    ++presents_;
}

} // namespace tessara::noyau
