// The year's exchanges inside a group, under the scenario's rules:
//   3  exchange with return: the partner receives the offer and may return
//      part of it; an individual joins the coalition of its best giver;
//   4  coalition offers, then the coalition summary that rescales scores;
//   7  patronage: a partner that returns enough joins the offerer's
//      followers; patrons and followers are paid at the end of the year.

#include <new>

#include "model/groupe.h"
#include "output/affichage.h"
#include "run/aleatoire.h"
#include "run/erreur.h"
#include "run/parametres.h"
#include "run/parametres_libres.h"
#include "run/tirages.h"

namespace {
constexpr int TIRAGES_PARTENAIRE = 30;
constexpr int TIRAGES_SUPPLEMENTAIRES = 10;
constexpr int NB_COALITIONS_MAX = 9999;

// a / b with a division by 0 giving 0.
int divise(int a, int b) { return b == 0 ? 0 : a / b; }
} // namespace

void Groupe::interactions()
{
    const Parametres& p = parametres();
    if (premier())
        do
            membre()->debut_interactions();
        while (suivant());
    for (int k = 0; k < p.nb_interactions; ++k)
        echange(p.scenario);
    if (p.scenario == 4)
        coalitions();
    else if (p.scenario == 7)
        parrainages();
}

void Groupe::echange(int type)
{
    if (type != 3 && type != 4 && type != 7)
        return;
    if (premier())
        do {
            Individu* p = membre();
            memorise();
            if (choisit_interlocuteur(type, p)) {
                Individu* q = membre();
                int a = p->donne(type);
                if (type == 3)
                    q->ajoute_vitalite(a, 0);
                resout(type, p, q, a);
            }
            restaure();
        } while (suivant());
}

int Groupe::choisit_interlocuteur(int type, Individu* p)
{
    const bool par_coalition = type == 3 || type == 4;
    Maillon* tire_au_sort = nullptr;
    for (int k = 0; k < TIRAGES_PARTENAIRE; ++k) {
        tire_au_sort = au_hasard(0);
        if (tire_au_sort == p)
            continue;
        if (!par_coalition)
            return 1;
        if (tire_dans(1000) < libres::hors_coalition(parametres()) || membre()->id_coalition == p->id_coalition)
            return 1;
    }
    if (!par_coalition)
        return 0;
    if (tire_au_sort != p)
        return 1;
    for (int k = 0; k < TIRAGES_SUPPLEMENTAIRES; ++k)
        if (au_hasard(0) != p && k < TIRAGES_SUPPLEMENTAIRES - 1)
            return 1;
    return 0;
}

void Groupe::resout(int type, Individu* p, Individu* q, int a)
{
    const Parametres& pr = parametres();
    switch (type) {
    case 3: {
        int c = 0;
        if (q->quota <= libres::retours_max(pr)) {
            c = q->repond(3, a);
            ++q->quota;
        }
        p->ajoute_vitalite(c, 0);
        gain_emetteur += c - pourcentage(a, libres::cout_offre(pr));
        gain_recepteur += a - pourcentage(c, libres::cout_retour(pr));
        ++nb_echanges;
        if (p->meilleur_recu < c) {
            p->recu(c, 1);
            p->id_coalition = q->id_coalition;
        } else if (c < pourcentage(a, libres::seuil_depart(pr)) && p->id_coalition == q->id_coalition) {
            p->id_coalition = tire_dans(NB_COALITIONS_MAX);
        }
        break;
    }
    case 4: {
        gain_emetteur -= pourcentage(a, libres::cout_offre(pr));
        gain_recepteur += a;
        ++nb_echanges;
        if (q->quota <= libres::retours_max(pr) && q->meilleur_recu < a) {
            q->id_coalition = p->id_coalition;
            q->recu(a, 1);
        }
        if (p->id_coalition == q->id_coalition) {
            int b = q->repond(4, a);
            p->ajoute_score(regle_de_trois(b, libres::dotation(pr), libres::offre_max(pr)), 0);
            gain_recepteur -= pourcentage(b, libres::cout_retour(pr));
            ++q->quota;
        }
        break;
    }
    case 7:
        if (q->parrainage.offre_depassee(a)) {
            int b = q->repond(7, a);
            if (p->parrainage.peut_accueillir(b))
                q->parrainage.prend_parrain(&p->parrainage, a, b, b);
        }
        break;
    default:
        break;
    }
}

void Groupe::coalitions()
{
    const Parametres& pr = parametres();
    ListeCoalitions liste;
    if (premier())
        do {
            Individu* m = membre();
            Coalition* r = liste.trouve_coalition(m->id_coalition, 1);
            if (r->effectif == 0)
                liste.accueille(r, 2);
            if (r->score_courant() < m->score_courant()) {
                int v = r->vitalite();
                r->copie_membre(*m);
                r->ajoute_vitalite(v, -1);
            } else {
                r->ajoute_vitalite(m->vitalite(), -1);
            }
            ++r->effectif;
            if (m->efficacite > r->efficacite_max)
                r->efficacite_max = m->efficacite;
        } while (suivant());
    nb_coalitions = liste.nombre;
    if (pr.niveau_affichage >= 39)
        affiche(38);
    nb_coalitions_efficaces = liste.classe_coalitions();
    if (premier())
        do {
            Individu* m = membre();
            Coalition* r = liste.trouve_coalition(m->id_coalition, 0);
            int p9 = libres::echelle_score(pr);
            int c = pourcentage(p9, r->efficacite);
            if (p9 != 0)
                m->ajoute_score(pourcentage(m->score_courant() + 1, c), 1);
            else
                m->ajoute_score(pourcentage(libres::score_d_efficacite(pr), r->efficacite), 1);
            m->ajoute_vitalite(pourcentage(m->score_courant(), libres::vitalite_du_score(pr)), 0);
        } while (suivant());
    if (pr.niveau_affichage >= 39)
        affiche(36);
}

Coalition* ListeCoalitions::trouve_coalition(int id, int cree)
{
    // Records only ever arrive first: those added since the last search are
    // the first few. A later record of the same identifier stands before an
    // older one, as a walk from the head would find it.
    if (nombre < indexes_) {
        par_identifiant_.clear();
        indexes_ = 0;
    }
    Maillon* c = tete.lien;
    for (int k = indexes_; k < nombre; ++k, c = c->lien)
        par_identifiant_[static_cast<Coalition*>(c)->id_coalition] = static_cast<Coalition*>(c);
    indexes_ = nombre;
    if (auto trouve = par_identifiant_.find(id); trouve != par_identifiant_.end()) {
        pointe(trouve->second);
        return trouve->second;
    }
    // Where a walk that found nothing leaves the cursor.
    if (nombre > 0)
        pointe(queue.precedent);
    else
        premier();
    if (!cree)
        erreur("57737455832");
    auto* r = new (std::nothrow) Coalition();
    if (!r)
        erreur(" 4289381");
    r->ajoute_score(-1, 1);
    r->id_coalition = id;
    return r;
}

int ListeCoalitions::classe_coalitions()
{
    statistiques(0);
    if (efficacite_moy <= 0)
        efficacite_moy = 1;
    const int niveau = parametres().niveau_affichage;
    affiche(niveau);
    int compte = 0;
    if (premier())
        do {
            auto* r = static_cast<Coalition*>(membre());
            int e = r->efficacite;
            if (r->efficacite_max == e)
                ++compte;
            r->efficacite = reponse(static_cast<float>(e) / efficacite_moy, 1);
        } while (suivant());
    affiche(niveau);
    return compte;
}

void Groupe::parrainages()
{
    const Parametres& pr = parametres();
    if (premier())
        do
            membre()->ajoute_score(membre()->parrainage.apport, 1);
        while (suivant());
    trie(2);
    const int p9 = libres::echelle_score(pr);
    if (premier())
        do
            membre()->ajoute_score(pourcentage(p9, reponse(static_cast<float>(membre()->rang), 2)), 1);
        while (suivant());
    const int p5 = libres::dotation(pr);
    const int p14 = libres::vitalite_par_disciple(pr);
    if (premier())
        do {
            Individu* m = membre();
            int s = 0;
            if (Parrainage* patron = m->parrainage.parrain) {
                Individu* P = patron->proprietaire();
                s = divise(P->score_courant(), patron->nb_disciples() + p5);
            }
            int d = m->parrainage.nb_disciples();
            m->ajoute_vitalite(s + divise(p5 * m->score_courant(), p5 + d), 0);
            m->ajoute_vitalite(p14 * d, 0);
        } while (suivant());
}
