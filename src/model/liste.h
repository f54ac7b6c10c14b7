// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cursor list on which every collection of the model is built.
//
// A `Liste` is a chain of `Maillon` elements between two sentinels, walked
// through its own cursor. A list is itself an element, so groups are members
// of the population while holding individuals. Lists never create or free
// their members: owners do (see the teardown loops).
//
// Every operation of a year is constant time (amortised): members know their
// predecessor, so removal at the cursor needs no walk, and a rank table keeps
// the members of the first ranks, so `nieme` walks only past ranks it has
// never seen since the last change in front of them. The table is stored last
// rank first: a member put first only extends it.

#include <vector>

#include "base/aleatoire.h"

namespace tessara::noyau {

struct Contexte;

class Maillon {
public:
    virtual ~Maillon() = default;

    // Slot order matters to nobody but readers: advance, display, end-of-period
    // record, integrity test. The display and the record write to the run's
    // outputs (`c`).
    virtual int suivant();
    virtual void affiche(const Contexte& c, int niveau);
    virtual void bilan(const Contexte& c);
    virtual int integre();

    Maillon* lien = nullptr;
    // List bookkeeping: the member before this one, and this member's slot in
    // the rank table of the list holding it.
    Maillon* precedent = nullptr;
    int place = -1;
};

class Liste : public Maillon {
public:
    Liste();
    Liste(const Liste&) = delete;
    Liste& operator=(const Liste&) = delete;

    // Cursor on the first member (1), or before it when the list is empty (0).
    int premier()
    {
        curseur = &tete;
        return Liste::suivant();
    }
    // Next member (1); on failure the cursor stays on the last member (0).
    // Final: every walk of the model goes through it, without a virtual call.
    int suivant() final
    {
        Maillon* n = curseur->lien;
        if (!n->lien)
            return 0;
        curseur = n;
        return 1;
    }
    // The element under the cursor (the head sentinel when none).
    Maillon* courant() { return curseur; }
    // The first member, for a walk over the links that leaves the cursor
    // where it is: members follow by `lien` up to the tail sentinel, the
    // one element whose `lien` is null.
    Maillon* debut() const { return tete.lien; }
    // First when `en_tete`, else right after the cursor; the cursor stays.
    int insere(Maillon* e, int en_tete);
    // Unlinks the current member and leaves the cursor on its predecessor.
    Maillon* retire_courant();
    // Cursor on member n (0 is the first).
    Maillon* nieme(int n)
    {
        if (n > 0 && n < valides_) {
            curseur = rangs_[rangs_.size() - 1 - static_cast<unsigned>(n)];
            return curseur;
        }
        return nieme_hors_table(n);
    }
    // One of the first m members (m = n, or `nombre` when n is 0), drawn with
    // exactly one draw; null without drawing when m <= 0.
    Maillon* au_hasard(Tirages& t, int n)
    {
        int m = n ? n : nombre;
        if (m <= 0)
            return nullptr;
        return nieme(t.dans(m));
    }
    // Cursor on `m`, which must be a member.
    void pointe(Maillon* m) { curseur = m; }
    // Relinks the members in the order `ordre[0..n)`, which holds each
    // member once (n == nombre); the rank table then knows every rank. The
    // cursor stays on its element.
    void reordonne(Maillon* const* ordre, int n);

    void affiche(const Contexte& c, int niveau) override;
    void bilan(const Contexte& c) override;

    int nombre = 0;

    // True when the cursor stands before the first member.
    bool avant_premier() const { return curseur == &tete; }

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

protected:
    Maillon tete;
    Maillon queue;
    Maillon* curseur;

private:
    // `nieme` for a rank the table does not hold yet (or 0, or out of range).
    Maillon* nieme_hors_table(int n);
    // Rank of `m` when the table holds it, else -1 (then its rank is at least
    // `valides_`).
    int rang_connu(const Maillon* m) const;
    // Only ranks below r keep their member.
    void oublie_a_partir_de(int r)
    {
        if (r < valides_)
            valides_ = r;
    }
    // The table resized to `taille` slots, the known ranks kept.
    void dispose(int taille);

    // Member of rank r at rangs_[rangs_.size() - 1 - r], for r < valides_.
    std::vector<Maillon*> rangs_;
    int valides_ = 0;
};

// A list that can save up to 5 cursor positions, so that a walk can lend its
// cursor to an inner pick or walk and then resume.
class ListeMemo : public Liste {
public:
    int integre() override { return 1; }
    void memorise();
    void restaure();
    // No cursor position saved.
    bool sans_signet() const { return nb_signets_ == 0; }

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

private:
    static constexpr int MAX_SIGNETS = 5;
    Maillon* signets_[MAX_SIGNETS] = {};
    int nb_signets_ = 0;
};

} // namespace tessara::noyau
