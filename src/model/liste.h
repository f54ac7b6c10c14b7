#pragma once
// The cursor list on which every collection of the model is built.
//
// A `Liste` is a singly linked chain of `Maillon` elements between two
// sentinels, walked through its own cursor. A list is itself an element, so
// groups are members of the population while holding individuals. Lists
// never create or free their members: owners do (see the teardown loops).

class Maillon {
public:
    virtual ~Maillon() = default;

    // Slot order matters to nobody but readers: advance, display, end-of-period
    // record, integrity test.
    virtual int suivant();
    virtual void affiche(int niveau);
    virtual void bilan();
    virtual int integre();

    Maillon* lien = nullptr;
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
    // First when `en_tete`, else right after the cursor; the cursor stays.
    int insere(Maillon* e, int en_tete);
    // Unlinks the current member and leaves the cursor on its predecessor.
    Maillon* retire_courant();
    // Cursor on member n (0 is the first).
    Maillon* nieme(int n);
    // One of the first m members (m = n, or `nombre` when n is 0), drawn with
    // exactly one draw; null without drawing when m <= 0.
    Maillon* au_hasard(int n);

    void affiche(int niveau) override;
    void bilan() override;

    int nombre = 0;

    // True when the cursor stands before the first member.
    bool avant_premier() const { return curseur == &tete; }

protected:
    Maillon tete;
    Maillon queue;
    Maillon* curseur;
};

class Signet : public Maillon {
public:
    explicit Signet(Maillon* p) : position(p) {}
    Maillon* position;
};

// A list that can save up to 5 cursor positions, so that a walk can lend its
// cursor to an inner pick or walk and then resume.
class ListeMemo : public Liste {
public:
    ~ListeMemo() override;
    int integre() override { return 1; }
    void memorise();
    void restaure();

private:
    static constexpr int MAX_SIGNETS = 5;
    Liste signets;
};
