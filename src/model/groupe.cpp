// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/groupe.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "genetics/optimisation.h"
#include "genetics/genes.h"
#include "genetics/table_genes.h"
#include "model/scenario.h"
#include "genetics/sortie.h"
#include "model/resume_annee.h"
#include "model/contexte.h"
#include "model/reserve.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "base/tirages.h"

namespace tessara::noyau {

namespace {
constexpr int NB_SEAUX = 129;
constexpr int TIRAGES_CONJOINT = 20;
constexpr int TIRAGES_SECOURS = 50;
// Largest locus value whose sums a group keeps in step (see groupe.h).
constexpr int VALEUR_MAX_TENUE = 1 << 11;
} // namespace

Groupe::Groupe(const Contexte& c, int n) : contexte_(c)
{
    stat_genes.raz();
    for (int l = 0; l < StatGenes::NB_LOCI; ++l)
        if (c.genes.valeur_max(l) > VALEUR_MAX_TENUE)
            loci_recomptes_[nb_loci_recomptes_++] = l;
    numero_groupe = n >= 0 ? c.numeros.numero(0, 0) : 0;
    try {
        for (int k = 0; k < n; ++k) {
            auto* i = new (c.reserve) Individu(c, 0);
            if (!i)
                erreur(" 42689238412");
            accueille(i, 2);
            i->score_courant(c);
        }
    } catch (...) {
        // A fatal error thrown to an embedding program: the founders made so
        // far go with the group that was not made.
        libere_membres();
        throw;
    }
}

Groupe::~Groupe() { libere_membres(); }

void Groupe::libere_membres()
{
    if (premier())
        do
            delete static_cast<Individu*>(retire_courant());
        while (suivant());
}

int Groupe::score_de_rang(Individu* i) const
{
    if (contexte_.p.partage_genetique)
        return static_cast<int>(i->score_courant(contexte_) * (i->distance_moyenne * 5.5 + 1.0));
    return i->score_courant(contexte_);
}

Individu* Groupe::dernier()
{
    if (nombre == 0)
        return nullptr;
    pointe(queue.precedent);
    return membre();
}

int Groupe::accueille(Individu* i, int mode)
{
    stat_genes.ajoute(i->genome, 1);
    const bool male = i->est_male(contexte_.p, contexte_.genes);
    if (mode == 2 || male) {
        insere(i, 1);
        if (male)
            ++nb_males;
        i->rang = mode == 2 ? nombre : nb_males;
    } else {
        if (nb_males == 0) {
            insere(i, 1);
        } else {
            nieme(nb_males - 1);
            insere(i, 0);
        }
        i->rang = nombre - nb_males;
    }
    return i->rang;
}

Individu* Groupe::extrait()
{
    auto* i = static_cast<Individu*>(retire_courant());
    stat_genes.ajoute(i->genome, -1);
    if (i->est_male(contexte_.p, contexte_.genes))
        --nb_males;
    i->rang = 0;
    return i;
}

void Groupe::statistiques(short avec_distances) { compte(avec_distances, false); }

void Groupe::compte(short avec_distances, bool vieillir)
{
    // Every member's rules read the run's parameters and gene table: looked
    // up once for the walk.
    const Parametres& p = contexte_.p;
    const TableGenes& genes = contexte_.genes;
    // The group's bonus reads the group as the year found it.
    const scenarios::Regles& regles = scenarios::regles(p.scenario, contexte_);
    auto bonus_de_groupe = vieillir ? regles.bonus_de_groupe : nullptr;
    const bool debut_d_annee = vieillir && debut_d_annee_au_vieillissement(regles);
    const int bonus = bonus_de_groupe ? bonus_de_groupe(*this, contexte_) : 0;
    int n = nombre;
    // The sums of the loci recounted (see groupe.h), over the survivors in
    // list order.
    double recomptes[StatGenes::NB_LOCI][2] = {};
    const int nb_recomptes = nb_loci_recomptes_;
    vit_moy = distance_moy = sc_moy = score_mut = efficacite_moy = 0;
    nb_males = 0;
    score_max = -10;
    const bool distances = p.aff_distance && avec_distances;
    if (distances)
        prepare_distances();
    int vivant = 0;
    if (premier())
        do {
            Individu* m = membre();
            if (vieillir) {
                m->vieillit(contexte_);
                if (bonus_de_groupe)
                    m->ajoute_vitalite(bonus, 0, p);
                if (debut_d_annee)
                    m->debut_interactions(contexte_);
            }
            if (!distances && m->meurt(contexte_)) {
                enterre(m);
                continue;
            }
            if (m->est_male(p, genes))
                ++nb_males;
            for (int k = 0; k < nb_recomptes; ++k) {
                const double x = m->genome.loci[loci_recomptes_[k]].valeur;
                recomptes[k][0] += x;
                recomptes[k][1] += x * x;
            }
            if (distances)
                m->distance_moyenne = distances_.moyennes[static_cast<std::size_t>(vivant++)];
            int v = score_de_rang(m);
            if (v > score_max)
                score_max = v;
            sc_moy += static_cast<float>(v);
            if (locus_actif(m->genome, 1))
                score_mut += static_cast<float>(v);
            if (p.simulation == 1)
                m->rang = n--;
            vit_moy += static_cast<float>(m->vitalite());
            efficacite_moy += static_cast<float>(m->efficacite);
            distance_moy += m->distance_moyenne;
        } while (suivant());
    for (int k = 0; k < nb_recomptes; ++k) {
        stat_genes.sommes[loci_recomptes_[k]][0] = recomptes[k][0];
        stat_genes.sommes[loci_recomptes_[k]][1] = recomptes[k][1];
    }
    if (nombre != 0) {
        float inverse = 1.0f / static_cast<float>(nombre);
        sc_moy *= inverse;
        vit_moy *= inverse;
        distance_moy *= inverse;
        efficacite_moy *= inverse;
    }
    int c = stat_genes.compte(1, 1) + stat_genes.compte(1, 0);
    if (c != 0)
        score_mut /= static_cast<float>(c);
    if (vieillir)
        gain_emetteur = gain_recepteur = nb_echanges = 0;
}

// The mean distances of a tally once were computed member by member as the
// walk removed the dead: the distance of a member to every member then in the
// list, in list order (the dead before it already gone, those after it still
// there), over that count less one. `prepare_distances` tests every member
// for death first (each once, in list order, as the walk did), keeps the
// marker bits of all, packed, computes each survivor's mean (`calcule_moyennes`,
// the same terms in the same order), then removes the dead.
void Groupe::prepare_distances()
{
    distances_.membres.clear();
    distances_.vivants.clear();
    for (Maillon* x = tete.lien; x->lien; x = x->lien) {
        auto* m = static_cast<Individu*>(x);
        const bool mort = m->meurt(contexte_) != 0;
        distances_.membres.push_back({{}, mort, m});
        if (!mort)
            distances_.vivants.push_back(static_cast<int>(distances_.membres.size()) - 1);
    }
    if (!distances_.vivants.empty()) {
        const TableGenes& genes = contexte_.genes;
        const int locus = genes.locus_du_gene(GENE_TEMOIN);
        const int debut = genes.debut(locus);
        const int fin = genes.fin(locus);
        // A member's distance to itself (0) is checked as any other.
        const Genome& un = distances_.membres[static_cast<std::size_t>(distances_.vivants[0])].membre->genome;
        un.distance(un, debut, fin);
        const int longueur = fin - debut + 1;
        distances_.mots = (longueur + 63) / 64;
        distances_.termes.resize(static_cast<std::size_t>(longueur) + 1);
        for (int d = 0; d <= longueur; ++d)
            distances_.termes[static_cast<std::size_t>(d)] = static_cast<float>(d) / static_cast<float>(longueur);
        for (auto& e : distances_.membres)
            for (int w = 0; w < distances_.mots; ++w)
                e.bits[w] = e.membre->genome.extrait(debut + 64 * w, longueur - 64 * w < 64 ? longueur - 64 * w : 64);
        calcule_moyennes();
    }
    for (auto& e : distances_.membres)
        if (e.mort) {
            pointe(e.membre);
            enterre(e.membre);
        }
}

namespace {
// The survivors' mean distances (see `prepare_distances`), the bits counted
// by `compte`. Four survivors at a time: each has its own sum, its terms
// added in the same order as alone, but the four sums' additions do not wait
// on each other. A dead member before a survivor adds +0 to its sum rather
// than nothing: a sum of terms that are never negative stays as it was.
template <typename Compte>
[[gnu::always_inline]] inline void moyennes_des_distances(const std::vector<Groupe::MembreADistance>& membres,
                                                          const std::vector<int>& vivants, int mots,
                                                          const float* termes, Compte compte, float* moyennes)
{
    constexpr int ENSEMBLE = 4;
    const int n = static_cast<int>(membres.size());
    const int nb_vivants = static_cast<int>(vivants.size());
    for (int v0 = 0; v0 < nb_vivants; v0 += ENSEMBLE) {
        // The last set repeats its last survivor where it has fewer than four.
        int i[ENSEMBLE];
        const std::uint64_t* a[ENSEMBLE];
        for (int k = 0; k < ENSEMBLE; ++k) {
            i[k] = vivants[static_cast<std::size_t>(v0 + k < nb_vivants ? v0 + k : nb_vivants - 1)];
            a[k] = membres[static_cast<std::size_t>(i[k])].bits;
        }
        float somme[ENSEMBLE] = {};
        for (int j = 0; j < n; ++j) {
            const auto& e = membres[static_cast<std::size_t>(j)];
            for (int k = 0; k < ENSEMBLE; ++k) {
                int d = 0;
                for (int w = 0; w < mots; ++w)
                    d += compte(a[k][w] ^ e.bits[w]);
                somme[k] += e.mort && j < i[k] ? 0.0f : termes[d];
            }
        }
        for (int k = 0; k < ENSEMBLE && v0 + k < nb_vivants; ++k) {
            // Every member but the dead before it: i[k] less the survivors
            // before it (v0 + k) were dead.
            const int presents = n - (i[k] - (v0 + k));
            moyennes[v0 + k] = presents > 1 ? somme[k] / static_cast<float>(presents - 1) : somme[k];
        }
    }
}

void moyennes_par_calcul(const std::vector<Groupe::MembreADistance>& membres, const std::vector<int>& vivants, int mots,
                         const float* termes, float* moyennes)
{
    moyennes_des_distances(membres, vivants, mots, termes, compte_les_uns, moyennes);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with the processor's count of set bits, where it has one.
[[gnu::target("popcnt")]] void moyennes_par_instruction(const std::vector<Groupe::MembreADistance>& membres,
                                                        const std::vector<int>& vivants, int mots, const float* termes,
                                                        float* moyennes)
{
    moyennes_des_distances(
        membres, vivants, mots, termes, [](std::uint64_t x) { return __builtin_popcountll(x); },
        moyennes);
}
const bool AVEC_POPCNT = __builtin_cpu_supports("popcnt");
#endif
} // namespace

void Groupe::calcule_moyennes()
{
    auto& d = distances_;
    d.moyennes.resize(d.vivants.size());
#if defined(__x86_64__) && defined(__GNUC__)
    if (AVEC_POPCNT) {
        moyennes_par_instruction(d.membres, d.vivants, d.mots, d.termes.data(), d.moyennes.data());
        return;
    }
#endif
    moyennes_par_calcul(d.membres, d.vivants, d.mots, d.termes.data(), d.moyennes.data());
}

void Groupe::enterre(Individu* m)
{
    if (retire_courant() != m)
        erreur(" 729813456");
    stat_genes.ajoute(m->genome, -1);
    delete m;
}

void Groupe::retire_morts(std::vector<Individu*>* survivants)
{
    if (survivants)
        survivants->clear();
    if (premier())
        do {
            Individu* m = membre();
            if (m->meurt(contexte_)) {
                if (m->est_male(contexte_.p, contexte_.genes))
                    --nb_males;
                enterre(m);
            } else if (survivants) {
                survivants->push_back(m);
            }
        } while (suivant());
}

void Groupe::recompte_genes()
{
    double gardees[StatGenes::NB_LOCI][2];
    for (int k = 0; k < nb_loci_recomptes_; ++k)
        for (int j = 0; j < 2; ++j)
            gardees[k][j] = stat_genes.sommes[loci_recomptes_[k]][j];
    stat_genes.raz();
    for (Maillon* m = tete.lien; m->lien; m = m->lien)
        stat_genes.ajoute(static_cast<Individu*>(m)->genome, 1);
    for (int k = 0; k < nb_loci_recomptes_; ++k)
        for (int j = 0; j < 2; ++j)
            stat_genes.sommes[loci_recomptes_[k]][j] = gardees[k][j];
}

int Groupe::accident(int r)
{
    if (nombre == 0)
        return 0;
    nieme(r);
    return frappe();
}

int Groupe::frappe()
{
    Individu* m = membre();
    m->ajoute_vitalite(contexte_.p.accident, 0, contexte_.p);
    if (m->meurt(contexte_)) {
        delete extrait();
        return 1;
    }
    return 0;
}

void Groupe::trie(int selection)
{
    if (!compte_a_jour_) {
        statistiques(0);
    } else if (contexte_.p.simulation == 1 && score_max <= 0) {
        // The tally numbers the members from the count it started with: the
        // last one counted the dead, this one would not. Nothing below
        // renumbers them when no one scores.
        int n = nombre;
        for (Maillon* x = tete.lien; x->lien; x = x->lien)
            static_cast<Individu*>(x)->rang = n--;
    }
    compte_a_jour_ = false;
    if (score_max <= 0)
        return;

    // The order is that of selected members leaving bucket by bucket, 0 to
    // 128 (v * 128 / score_max), each bucket in list order, then whoever fell
    // below bucket 0, and coming back in the reverse order (`accueille` with
    // the selection as mode): everyone in that order (2); the males in that
    // order before the females (1); the females in that order after the
    // males (0); the others keep their order. The list is relinked in that
    // order at once, the ranks, the cursor and the tallies left as the moves
    // would leave them (the moves change no tally: each member leaves and
    // comes back).
    constexpr int SOUS_ZERO = NB_SEAUX;
    using Place = PlaceDeTri;
    std::vector<Place>& places = places_de_tri_;
    std::vector<Maillon*>& ordre = ordre_;
    places.clear();
    ordre.clear();
    Maillon* avant = &tete;
    for (Maillon* x = tete.lien; x->lien; x = x->lien) {
        auto* m = static_cast<Individu*>(x);
        if (selection == 2 || m->est_male(contexte_.p, contexte_.genes) == selection) {
            int seau = static_cast<int>(static_cast<std::int64_t>(score_de_rang(m)) * 128 / score_max);
            places.push_back({seau < 0 ? SOUS_ZERO : seau, m, avant});
        } else {
            ordre.push_back(m);
            avant = m;
        }
    }
    if (places.empty())
        return;
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.seau < b.seau; });
    // Only negative scores may fall below bucket 0.
    for (const Place& p : places)
        if (p.seau == SOUS_ZERO && p.membre->score_courant(contexte_) >= 0)
            erreur("3093IU65");
    const int nb_choisis = static_cast<int>(places.size());
    const int nb_autres = static_cast<int>(ordre.size());
    ordre.resize(ordre.size() + places.size());
    // The others first (females when males were selected) or last.
    const int debut_choisis = selection == 0 ? nb_autres : 0;
    if (selection != 0)
        std::copy_backward(ordre.begin(), ordre.begin() + nb_autres, ordre.end());
    for (int k = 0; k < nb_choisis; ++k) {
        Individu* m = places[static_cast<std::size_t>(k)].membre;
        ordre[static_cast<std::size_t>(debut_choisis) + static_cast<std::size_t>(k)] = m;
        // The k-th of the selection came back (nb_choisis - k)-th.
        m->rang = nb_choisis - k;
    }
    reordonne(ordre.data(), static_cast<int>(ordre.size()));
    // Where the moves left the cursor: on the last male after the females
    // came back behind him, else on what preceded the last member to leave.
    if (selection == 0 && nb_males > 0)
        nieme(nb_males - 1);
    else
        pointe(places.back().avant);
}

void Groupe::naissance(Individu* p1, Individu* p2)
{
    auto* enfant = new (Individu::Pres{contexte_.reserve, p1}) Individu(contexte_, p1->genome, p2->genome);
    if (!enfant)
        erreur(" 76508A240");
    enfant->score_courant(contexte_);
    accueille(enfant, 2);
}

int Groupe::choisit_conjoint(Individu* q)
{
    if (nb_males <= 0)
        return 0;
    for (int k = 0; k < TIRAGES_CONJOINT; ++k) {
        if (!au_hasard(contexte_.tirages, nb_males))
            erreur("733048575");
        Individu* m = membre();
        if (k < TIRAGES_CONJOINT - 1 && m->peut_procreer(contexte_.p) && q->accepte(*m, contexte_) && m->accepte(*q, contexte_))
            return 1;
    }
    contexte_.sortie.texte("!");
    for (int k = 0; k < TIRAGES_SECOURS; ++k) {
        if (!au_hasard(contexte_.tirages, nb_males))
            erreur("883048575");
        if (k < TIRAGES_SECOURS - 1 && membre()->peut_procreer(contexte_.p))
            return 1;
    }
    return 0;
}

void Groupe::reproduction()
{
    auto planifie = [this] {
        if (premier())
            do
                membre()->planifie_enfants(nombre, sc_moy, contexte_);
            while (suivant());
    };

    if (contexte_.p.simulation == 1) {
        trie(2);
        planifie();
        // Each mother q takes as father the first member, from the head, other
        // than q with children left. Quotas only fall and newborns (put first)
        // have none, so the members without children left before a scan
        // point never count again: two points that only move forward find
        // every father, instead of a walk from the head per child.
        Maillon* depuis_tete = tete.lien;
        if (premier())
            do {
                Individu* q = membre();
                Maillon* apres_q = q->lien;
                while (q->quota > 0) {
                    while (depuis_tete->lien && static_cast<Individu*>(depuis_tete)->quota <= 0)
                        depuis_tete = depuis_tete->lien;
                    Maillon* pere = depuis_tete;
                    if (pere == q) {
                        while (apres_q->lien && static_cast<Individu*>(apres_q)->quota <= 0)
                            apres_q = apres_q->lien;
                        pere = apres_q;
                    }
                    if (!pere->lien)
                        break;
                    auto* r = static_cast<Individu*>(pere);
                    --r->quota;
                    --q->quota;
                    naissance(r, q);
                }
            } while (suivant());
        return;
    }

    trie(0);
    trie(1);
    planifie();
    nieme(nb_males - 1);
    while (suivant()) {
        Individu* q = membre();
        if (!q->peut_procreer(contexte_.p))
            continue;
        memorise();
        while (q->quota > 0) {
            --q->quota;
            if (choisit_conjoint(q)) {
                Individu* r = membre();
                --r->quota;
                memorise();
                naissance(r, q);
                restaure();
            }
        }
        restaure();
    }
}

void Groupe::vieillissement() { compte(0, true); }

void Groupe::une_annee()
{
    if (contexte_.utilisateur) [[unlikely]]
        scenarios::groupe_en_cours(*contexte_.utilisateur, *this);
    integre();
    // Ageing then the tally, in one walk: a member's ageing reads only itself
    // (and the group's bonus, computed first), its tally only itself, so each
    // member aged then counted in turn gives what all aged then all counted
    // gave, with the same draws in the same order.
    vieillissement();
    interactions();
    // Exchanges with no rule that changes a member (the optimiser's) leave
    // every figure of the tally as it is: no one died since, the order and
    // the scores are the same, so the ranking's tally would find the same.
    // (The yearly reset of the exchange counters is not read by a tally.)
    const scenarios::Regles& regles = scenarios::regles(contexte_.p.scenario, contexte_);
    compte_a_jour_ = !regles.debut_annee && !regles.fin_annee && (!regles.offre || contexte_.p.nb_interactions <= 0);
    reproduction();
    compte_a_jour_ = false;
}

void Groupe::alliances(short entete)
{
    if (!entete) {
        Liste::bilan(contexte_);
        return;
    }
    debut_alliances(nombre, contexte_.numeros, contexte_.sortie);
    if (premier())
        do
            membre()->parrainage.rapporte_alliances(contexte_.numeros, contexte_.sortie);
        while (suivant());
    fin_alliances(nombre, contexte_.numeros, contexte_.sortie);
}

void Groupe::meilleur()
{
    trie(2);
    if (Individu* m = dernier())
        montre_meilleur(m->genome, contexte_);
}

void Groupe::bilan_optimiseur(ResumeAnnee& r)
{
    if (nombre == 0 || contexte_.p.simulation != 1)
        return;
    trie(2);
    statistiques(0);
    Individu* m = dernier();
    // `score_max` is a ranking score: compare like with like.
    if (score_de_rang(m) != score_max)
        erreur("95454980");
    const Evaluation e = evalue(m->genome, false, contexte_);
    r.bosses = e.bosses;
    r.demi_tours = e.demi_tours;
}

void Groupe::affiche(const Contexte&, int niveau)
{
    const Parametres& p = contexte_.p;
    Sortie& a = contexte_.sortie;
    if (p.simulation == 1) {
        a.texte("Score max : ");
        a.entier(score_max);
        if (p.aff_distance) {
            a.texte("Distance moyenne: ");
            a.entier(static_cast<int>(distance_moy * 100));
        }
        a.fin_ligne();
        if (niveau >= 30)
            Liste::affiche(contexte_, niveau);
        return;
    }
    if (niveau < 20)
        return;
    a.texte("GR ");
    a.entier(numero_groupe);
    a.texte("nb: ");
    a.entier(nombre);
    a.texte("NbC: ");
    a.entier(nb_coalitions);
    a.texte(nb_coalitions == nombre ? "-" : "*");
    a.entier(nb_coalitions_efficaces);
    if (niveau >= 24) {
        a.texte("NbM: ");
        a.entier(stat_genes.compte(1, 0));
        a.texte("+");
        a.entier(stat_genes.compte(1, 1));
        a.texte(" / ");
        a.entier(stat_genes.compte(2, 0));
        a.texte("+");
        a.entier(stat_genes.compte(2, 1));
        a.texte(" / ");
        a.entier(stat_genes.compte(3, 0));
    }
    if (niveau >= 28) {
        a.texte("sc_moy: ");
        a.entier(static_cast<int>(sc_moy));
        a.texte("vit_moy: ");
        a.entier(static_cast<int>(vit_moy));
        a.texte("score_mut: ");
        a.entier(static_cast<int>(score_mut));
    }
    if (niveau >= 30)
        Liste::affiche(contexte_, niveau);
}

} // namespace tessara::noyau
