#include "model/liste.h"

#include <new>

#include "run/aleatoire.h"
#include "run/erreur.h"

int Maillon::suivant()
{
    if (!lien)
        return 0;
    lien = lien->lien;
    return 1;
}

void Maillon::affiche(int) { erreur(" 517965405\n"); }

void Maillon::bilan() {}

int Maillon::integre() { return lien != this; }

Liste::Liste() : curseur(&tete) { tete.lien = &queue; }

int Liste::insere(Maillon* e, int en_tete)
{
    Maillon* avant = en_tete ? &tete : curseur;
    e->lien = avant->lien;
    avant->lien = e;
    ++nombre;
    return integre();
}

Maillon* Liste::retire_courant()
{
    if (curseur == &tete)
        erreur(" 147258987");
    Maillon* cible = curseur;
    Maillon* avant = &tete;
    while (avant->lien != cible) {
        if (!avant->lien->lien)
            erreur("8917877");
        avant = avant->lien;
    }
    avant->lien = cible->lien;
    curseur = avant;
    --nombre;
    return cible;
}

Maillon* Liste::nieme(int n)
{
    premier();
    Maillon* c = curseur;
    for (int i = 0; i < n; ++i) {
        if (!c->lien->lien) {
            curseur = c;
            erreur(" 112244867");
        }
        c = c->lien;
    }
    curseur = c;
    return c;
}

Maillon* Liste::au_hasard(int n)
{
    int m = n ? n : nombre;
    if (m <= 0)
        return nullptr;
    return nieme(tire_dans(m));
}

void Liste::affiche(int niveau)
{
    curseur = &tete;
    while (suivant())
        curseur->affiche(niveau);
}

void Liste::bilan()
{
    curseur = &tete;
    while (suivant())
        curseur->bilan();
}

ListeMemo::~ListeMemo()
{
    while (signets.premier())
        delete signets.retire_courant();
}

void ListeMemo::memorise()
{
    if (signets.nombre >= MAX_SIGNETS)
        erreur(" 8476I87643");
    auto* s = new (std::nothrow) Signet(curseur);
    if (!s)
        erreur(" 3961096564");
    signets.insere(s, 1);
}

void ListeMemo::restaure()
{
    if (!signets.premier())
        erreur(" 1595412 ");
    Maillon* s = signets.retire_courant();
    curseur = static_cast<Signet*>(s)->position;
    delete s;
}
