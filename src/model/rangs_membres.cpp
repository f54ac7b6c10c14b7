// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/rangs_membres.h"

#include <utility>

#include "model/fenwick.h"

namespace tessara::noyau {

RangsMembres::RangsMembres(Liste& l)
{
    if (l.premier())
        do
            slots_.push_back(l.courant());
        while (l.suivant());
    ordonne();
}

RangsMembres::RangsMembres(std::vector<Maillon*> membres) : slots_(std::move(membres)) { ordonne(); }

void RangsMembres::ordonne()
{
    // Last rank first.
    for (std::size_t a = 0, b = slots_.size(); a + 1 < b; ++a, --b)
        std::swap(slots_[a], slots_[b - 1]);
    presents_ = static_cast<int>(slots_.size());
    arbre_.assign(slots_.size() + 1, 1);
    arbre_[0] = 0;
    fenwick::construit(arbre_.data(), slots_.size());
}

std::size_t RangsMembres::slot(int r) const
{
    // Rank r is the (presents - 1 - r)-th present slot counting from slot 0:
    // the last slot whose prefix count stays at or below that.
    int reste = presents_ - 1 - r;
    return fenwick::cherche(arbre_.data(), slots_.size(), reste);
}

void RangsMembres::retire(int r)
{
    const std::size_t s = r == dernier_rang_ ? dernier_slot_ : slot(r);
    dernier_rang_ = -1;
    slots_[s] = nullptr;
    fenwick::ajoute(arbre_.data(), slots_.size(), s, -1);
    --presents_;
}

void RangsMembres::ajoute_en_tete(Maillon* m)
{
    dernier_rang_ = -1;
    slots_.push_back(m);
    const std::size_t i = slots_.size();
    arbre_.push_back(1 + fenwick::somme(arbre_.data(), i - 1) - fenwick::somme(arbre_.data(), i - fenwick::bit_bas(i)));
    ++presents_;
}

} // namespace tessara::noyau
