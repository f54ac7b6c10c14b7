// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/liste.h"

#include <algorithm>

#include "base/aleatoire.h"
#include "base/erreur.h"

namespace tessara::noyau {

namespace {
// Spare slots of the rank table beyond the members, so that it is not
// rebuilt at every arrival.
constexpr int MARGE_RANGS = 16;
} // namespace

// Advancing overwrites this element's own link with its successor's, so a bare element serves as
// its own cursor. It can answer 1 and be left with a null link, after which the next call answers
// 0.
int Maillon::suivant()
{
    if (!lien)
        return 0;
    lien = lien->lien;
    return 1;
}

void Maillon::affiche(const Contexte&, int) { erreur(" 517965405\n"); }

void Maillon::bilan(const Contexte&) {}

int Maillon::integre() { return lien != this; }

Liste::Liste() : curseur(&tete)
{
    // The tail's own link stays null, which is how every walk recognises the end.
    tete.lien = &queue;
    queue.precedent = &tete;
}

int Liste::rang_connu(const Maillon* m) const
{
    const int taille = static_cast<int>(rangs_.size());
    const int i = m->place;
    // `place` may be stale, since forgetting ranks does not touch the members, so the slot must
    // lie in the valid window and still hold `m`. With 20 slots and 3 valid ranks, the window is
    // 17 to 19, and place 18 gives rank 1.
    if (i >= taille - valides_ && i < taille && rangs_[static_cast<std::size_t>(i)] == m)
        return taille - 1 - i;
    return -1;
}

void Liste::dispose(int taille)
{
    std::vector<Maillon*> nouveau(static_cast<std::size_t>(taille), nullptr);
    const int ancienne = static_cast<int>(rangs_.size());
    // Ranks count from the table's end, so each known member gets a new slot. `taille` must be at
    // least `valides_`.
    for (int r = 0; r < valides_; ++r) {
        Maillon* m = rangs_[static_cast<std::size_t>(ancienne - 1 - r)];
        m->place = taille - 1 - r;
        nouveau[static_cast<std::size_t>(m->place)] = m;
    }
    rangs_.swap(nouveau);
}

int Liste::insere(Maillon* e, int en_tete)
{
    Maillon* avant = en_tete ? &tete : curseur;
    Maillon* apres = avant->lien;
    e->lien = apres;
    e->precedent = avant;
    apres->precedent = e;
    avant->lien = e;
    ++nombre;
    // Also taken when the cursor stands on the head. Each such insertion lengthens the table, even
    // if removals keep the list short, hence the trim: with 10 members, 52 slots become 26.
    if (avant == &tete) {
        // Everyone moves one rank down, which the table's layout absorbs.
        if (static_cast<int>(rangs_.size()) >= 2 * nombre + 2 * MARGE_RANGS)
            dispose(nombre + MARGE_RANGS);
        e->place = static_cast<int>(rangs_.size());
        rangs_.push_back(e);
        ++valides_;
    } else {
        // `avant` keeps its rank, but all behind it shift. If it is unknown, its rank is already
        // past the valid ones.
        int r = rang_connu(avant);
        if (r >= 0)
            oublie_a_partir_de(r + 1);
    }
    return integre();
}

Maillon* Liste::retire_courant()
{
    if (curseur == &tete)
        erreur(" 147258987");
    Maillon* cible = curseur;
    int r = rang_connu(cible);
    if (r >= 0)
        oublie_a_partir_de(r);
    Maillon* avant = cible->precedent;
    avant->lien = cible->lien;
    cible->lien->precedent = avant;
    // Stepping back lets the next `suivant()` reach the member after the removed one.
    curseur = avant;
    --nombre;
    return cible;
}

void Liste::reordonne(Maillon* const* ordre, int n)
{
    if (n != nombre)
        erreur(" 147258990");
    if (static_cast<int>(rangs_.size()) < n)
        rangs_.assign(static_cast<std::size_t>(n) + MARGE_RANGS, nullptr);
    const int taille = static_cast<int>(rangs_.size());
    Maillon* avant = &tete;
    for (int r = 0; r < n; ++r) {
        Maillon* m = ordre[r];
        avant->lien = m;
        m->precedent = avant;
        m->place = taille - 1 - r;
        rangs_[static_cast<std::size_t>(m->place)] = m;
        avant = m;
    }
    avant->lien = &queue;
    queue.precedent = avant;
    valides_ = n;
}

Maillon* Liste::nieme_hors_table(int n)
{
    if (n <= 0) {
        premier();
        return curseur;
    }
    if (n >= nombre) {
        curseur = queue.precedent;
        erreur(" 112244867");
    }
    if (n >= valides_) {
        if (static_cast<int>(rangs_.size()) <= n)
            dispose(std::max(2 * nombre, n + 1) + MARGE_RANGS);
        const int taille = static_cast<int>(rangs_.size());
        // The last known rank sits in the lowest valid slot, so its link leads to the first
        // unknown member. With 3 known ranks and n = 5, only ranks 3, 4 and 5 are walked.
        Maillon* c = valides_ == 0 ? tete.lien : rangs_[static_cast<std::size_t>(taille - valides_)]->lien;
        for (int r = valides_; r <= n; ++r, c = c->lien) {
            c->place = taille - 1 - r;
            rangs_[static_cast<std::size_t>(c->place)] = c;
        }
        valides_ = n + 1;
    }
    curseur = rangs_[rangs_.size() - 1 - static_cast<std::size_t>(n)];
    return curseur;
}

void Liste::affiche(const Contexte& c, int niveau)
{
    curseur = &tete;
    while (suivant())
        curseur->affiche(c, niveau);
}

void Liste::bilan(const Contexte& c)
{
    curseur = &tete;
    while (suivant())
        curseur->bilan(c);
}

void ListeMemo::memorise()
{
    if (nb_signets_ >= MAX_SIGNETS)
        erreur(" 8476I87643");
    // Bookmarks are bare pointers restored last in, first out, so a saved element must stay in the
    // list until its `restaure()`.
    signets_[nb_signets_++] = curseur;
}

void ListeMemo::restaure()
{
    if (nb_signets_ == 0)
        erreur(" 1595412 ");
    curseur = signets_[--nb_signets_];
}

} // namespace tessara::noyau
