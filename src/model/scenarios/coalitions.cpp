// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario 4, coalitions: each year every member gets a fresh endowment as
// its score and a coalition of its own; an offer wins the partner over to
// the offerer's coalition, and a partner answers its own coalition, which
// earns the offerer score. After the exchanges each coalition's efficacite
// against the group's mean rescales its members' scores, and scores buy
// vitality and extra children.
//
// Free parameters: offre_max (offer scale, at a full "emetteur1" gene),
// cout_offre and cout_retour (each side's cost, percent of its amount),
// dotation (yearly endowment scale, and score per return), retours_max
// (returns a partner makes in a year), hors_coalition (per mille chance of a
// partner outside one's coalition), echelle_score (score rescaling by the
// coalition's efficacite) or, when it is 0, score_d_efficacite,
// vitalite_du_score (vitality gained, percent of the score), enfants_en_plus
// (extra children for scores above the group mean).

#include "model/scenarios/coalitions.h"

#include <climits>
#include <cstdint>
#include <new>

#include "model/scenarios/part_du_gene.h"
#include "model/scenario.h"
#include "genetics/sortie.h"
#include "base/aleatoire.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "base/parametres_libres.h"

namespace tessara::noyau {

namespace {

int montant_offert(const Individu& i, const Contexte& c)
{
    return pourcentage(scenarios::part_du_gene(libres::offre_max(c.p), i, GENE_EMETTEUR1, c.genes), i.efficacite);
}

int montant_rendu(const Individu& i, int montant, const Contexte& c)
{
    return scenarios::part_du_gene(montant, i, GENE_RECEPTEUR1, c.genes);
}

void resout(Groupe& g, Individu& p, Individu& q, int a, const Contexte& contexte)
{
    const Parametres& pr = contexte.p;
    cumule(g.gain_emetteur, -static_cast<std::int64_t>(pourcentage(a, libres::cout_offre(pr))));
    cumule(g.gain_recepteur, a);
    ++g.nb_echanges;
    if (q.quota <= libres::retours_max(pr) && q.meilleur_recu < a) {
        q.id_coalition = p.id_coalition;
        q.recu(a, 1);
    }
    if (p.id_coalition == q.id_coalition) {
        int b = q.repond(4, a, contexte);
        p.ajoute_score(regle_de_trois(b, libres::dotation(pr), libres::offre_max(pr)), 0);
        cumule(g.gain_recepteur, -static_cast<std::int64_t>(pourcentage(b, libres::cout_retour(pr))));
        ++q.quota;
    }
}

// A fresh endowment for the year, and every individual its own coalition.
void debut_annee(Individu& i, const Contexte& c)
{
    const Parametres& p = c.p;
    // Taken wide: the endowment scale and the rounds may each be any 32-bit
    // value; a product past 64 bits is far past the score's bound anyway.
    const std::int64_t par_tirage = static_cast<std::int64_t>(libres::dotation(p)) * c.tirages.tire();
    std::int64_t produit = 0;
    if (__builtin_mul_overflow(par_tirage, static_cast<std::int64_t>(p.nb_interactions), &produit))
        produit = (par_tirage < 0) != (p.nb_interactions < 0) ? INT64_MIN : INT64_MAX;
    i.score = sature(produit >> 15);
    i.id_coalition = c.tirages.dans(9999);
}

// The summary: one record per coalition holding its best scorer, then each
// member's score rescaled by its coalition's efficacite.
void fin_annee(Groupe& g, const Contexte& contexte)
{
    const Parametres& pr = contexte.p;
    ListeCoalitions liste(contexte);
    if (g.premier())
        do {
            Individu* m = g.membre();
            Coalition* r = liste.trouve_coalition(m->id_coalition, 1);
            if (r->effectif == 0)
                liste.accueille(r, 2);
            if (r->score_courant(contexte) < m->score_courant(contexte)) {
                int v = r->vitalite();
                r->copie_membre(*m, contexte);
                r->ajoute_vitalite(v, -1, pr);
            } else {
                r->ajoute_vitalite(m->vitalite(), -1, pr);
            }
            ++r->effectif;
            if (m->efficacite > r->efficacite_max)
                r->efficacite_max = m->efficacite;
        } while (g.suivant());
    g.nb_coalitions = liste.nombre;
    if (pr.niveau_affichage >= 39)
        g.affiche(contexte, 38);
    g.nb_coalitions_efficaces = liste.classe_coalitions();
    if (g.premier())
        do {
            Individu* m = g.membre();
            Coalition* r = liste.trouve_coalition(m->id_coalition, 0);
            int p9 = libres::echelle_score(pr);
            int c = pourcentage(p9, r->efficacite);
            if (p9 != 0)
                m->ajoute_score(pourcentage(somme_saturee(m->score_courant(contexte), 1), c), 1);
            else
                m->ajoute_score(pourcentage(libres::score_d_efficacite(pr), r->efficacite), 1);
            m->ajoute_vitalite(pourcentage(m->score_courant(contexte), libres::vitalite_du_score(pr)), 0, pr);
        } while (g.suivant());
    if (pr.niveau_affichage >= 39)
        g.affiche(contexte, 36);
}

int enfants_en_plus(const Individu& i, float score_moyen, const Contexte& c)
{
    int p7 = libres::enfants_en_plus(c.p);
    if (p7 > 0 && score_moyen > 0) {
        auto produit = static_cast<std::int64_t>(p7) * i.score;
        // A score far above a small mean asks for more children than an
        // int holds: held at the bound (the reserve stops a population that
        // outgrows the machine).
        const double k = static_cast<double>(produit / score_moyen) * 0.1;
        return c.tirages.dans(k >= INT_MAX ? INT_MAX : static_cast<int>(k));
    }
    return 0;
}

} // namespace

const scenarios::Regles scenarios::coalitions = {
    .offre = montant_offert,
    .reponse = montant_rendu,
    .partenaire_de_coalition = true,
    .resout = resout,
    .resout_entre_les_deux = true,
    .debut_annee = debut_annee,
    .fin_annee = fin_annee,
    .enfants_en_plus = enfants_en_plus,
};

Coalition::Coalition(const Contexte& c) : Individu(c, 0) { vitalite_ = 0; }

void Coalition::copie_membre(Individu& x, const Contexte& c)
{
    score = x.score_courant(c);
    vitalite_ = x.vitalite();
    meilleur_recu = x.meilleur_recu;
    rang = x.rang;
    efficacite = x.efficacite;
}

void Coalition::affiche(const Contexte& c, int niveau)
{
    if (niveau < 38)
        return;
    Individu::affiche(c, 38);
    Sortie& a = c.sortie;
    a.texte("N");
    a.entier(effectif);
    a.texte("PM");
    a.entier(efficacite_max);
    a.texte(" ");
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
    auto* r = new (std::nothrow) Coalition(contexte());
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
    const int niveau = contexte().p.niveau_affichage;
    affiche(contexte(), niveau);
    int compte = 0;
    if (premier())
        do {
            auto* r = static_cast<Coalition*>(membre());
            int e = r->efficacite;
            if (r->efficacite_max == e)
                ++compte;
            r->efficacite = reponse(static_cast<float>(e) / efficacite_moy, 1);
        } while (suivant());
    affiche(contexte(), niveau);
    return compte;
}

} // namespace tessara::noyau
