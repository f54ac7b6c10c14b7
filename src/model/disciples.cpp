// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/disciples.h"

#include <cstdint>
#include <new>
#include <utility>

#include "base/erreur.h"
#include "genetics/sortie.h"
#include "base/tirages.h"

namespace tessara::noyau {

// Makes, breaks and reports the links between patrons and followers. A join goes through
// prend_parrain, which first leaves any current patron, then puts a Disciple link in the new
// patron's list. Departures run the other way: the patron's list destroys the link, and the link's
// destructor clears the follower's side. Alliance numbers are drawn on demand between
// debut_alliances and fin_alliances, which share one counter.
Disciple::Disciple(Parrainage* s, int c) : suiveur(s), cle(c) {}

Disciple::~Disciple()
{
    if (suiveur) {
        suiveur->parrain = nullptr;
        suiveur->offre = 0;
    }
}

Disciples::~Disciples()
{
    while (premier())
        delete retire_courant();
}

void Disciples::ajoute(Parrainage* suiveur, int cle)
{
    if (!integre())
        erreur("ajout dans Disciples non integre");
    auto* d = new (std::nothrow) Disciple(suiveur, cle);
    if (!d)
        erreur("plus de place");
    insere(d, 1);
    // The minimum starts at 100, so a key of 100 or more leaves it there: key 120 alone gives 100,
    // then key 25 gives 25.
    if (cle < cle_min)
        cle_min = cle;
}

void Disciples::retire(Parrainage* suiveur)
{
    if (!premier())
        erreur("recherche disciple dans liste vide");
    Disciple* trouve = nullptr;
    // The test stops before suivant() once the follower is found, so the cursor stays on its link
    // for retire_courant.
    do {
        auto* d = static_cast<Disciple*>(courant());
        if (d->suiveur == suiveur)
            trouve = d;
    } while (!trouve && suivant());
    if (!trouve)
        erreur("disciple inconnu");
    if (retire_courant() != trouve)
        erreur("94230454323");
    // Removing any other key cannot change the minimum. With keys 30, 30 and 50, removing one 30
    // rescans and finds 30 again.
    if (trouve->cle == cle_min) {
        cle_min = CLE_VIDE;
        if (premier())
            do {
                int cle = static_cast<Disciple*>(courant())->cle;
                if (cle < cle_min)
                    cle_min = cle;
            } while (suivant());
    }
    delete trouve;
}

void Disciples::vide()
{
    if (!curseur)
        erreur("pb integrite Disciples");
    while (premier())
        delete retire_courant();
    cle_min = CLE_VIDE;
}

Parrainage::Parrainage(Individu* proprietaire) : proprietaire_(proprietaire) { reinitialise(0, 0); }

Parrainage::Parrainage(Parrainage&& autre, Individu* proprietaire)
    : parrain(autre.parrain), offre(autre.offre), capacite(autre.capacite), apport(autre.apport),
      disciples(std::move(autre.disciples)), numero_alliance_(autre.numero_alliance_), proprietaire_(proprietaire)
{
    // Links hold the address of a record, so one that is linked cannot change place. The members
    // have already been taken over, so the test reads this record.
    if (!sans_lien())
        erreur(" 4410298");
    autre.parrain = nullptr;
}

Parrainage::~Parrainage()
{
    // The patron keeps what this record brought it.
    if (parrain)
        parrain->disciples->retire(this);
    libere_disciples();
}

Disciples* ListeDisciples::liste()
{
    if (!liste_) {
        liste_.reset(new (std::nothrow) Disciples);
        if (!liste_)
            erreur("plus de place");
    }
    return liste_.get();
}

const Disciples& ListeDisciples::vide()
{
    // One shared empty list, with a minimum key of 100, answers every read of a record that has
    // made none.
    static const Disciples aucun;
    return aucun;
}

void Parrainage::libere_disciples()
{
    // Without this test, the non-const access would allocate a list only to empty it.
    if (disciples.existe())
        disciples->vide();
}

void Parrainage::reinitialise(int montant, int cap)
{
    quitte_parrain(0);
    apport = montant;
    capacite = cap;
    libere_disciples();
    numero_alliance_ = -1;
}

void Parrainage::quitte_parrain(int montant)
{
    if (!parrain)
        return;
    // Negated in 64 bits because the opposite of the smallest int does not fit in an int.
    parrain->apport = somme_saturee(parrain->apport, sature(-static_cast<std::int64_t>(montant)));
    // Destroying the link sets this record's `parrain` to null, which the next test checks.
    parrain->disciples->retire(this);
    if (parrain)
        erreur("Le destructeur de Disciple n'a pas ete appele");
}

Parrainage* Parrainage::prend_parrain(Parrainage* nouveau, int nouvelle_offre, int cle, int montant)
{
    quitte_parrain(montant);
    if (!nouveau)
        erreur("on donne un parrain nul");
    // Set only after leaving, since destroying the old link puts the offer back to 0.
    offre = nouvelle_offre;
    nouveau->apport = somme_saturee(nouveau->apport, montant);
    nouveau->disciples->ajoute(this, cle);
    parrain = nouveau;
    return nouveau;
}

int Parrainage::peut_accueillir(int cle) const
{
    // The comparison is strict: at capacity 2 with keys 40 and 60, key 50 is accepted and key 40
    // refused.
    return disciples->nombre < capacite || cle > disciples->cle_min ? 1 : 0;
}

int Parrainage::nb_disciples() const { return disciples->nombre; }

int Parrainage::numero_alliance(Numeros& numeros)
{
    if (numero_alliance_ < 0)
        numero_alliance_ = numeros.numero(1, 0);
    return numero_alliance_;
}

void Parrainage::rapporte_alliances(Numeros& numeros, Sortie& sortie)
{
    if (!disciples->premier())
        return;
    do {
        // The follower is numbered before its patron.
        int suiveur = static_cast<Disciple*>(disciples->courant())->suiveur->numero_alliance(numeros);
        sortie.alliance(numero_alliance(numeros), suiveur);
    } while (disciples->suivant());
}

void debut_alliances(int nombre, Numeros& numeros, Sortie& sortie)
{
    sortie.debut_alliances(nombre);
    numeros.numero(1, 1);
}

void fin_alliances(int nombre, Numeros& numeros, Sortie& sortie)
{
    // The count comes from drawing one number more and taking 1 off, so this call moves the
    // counter too.
    sortie.fin_alliances(nombre, numeros.numero(1, 0) - 1);
}

} // namespace tessara::noyau
