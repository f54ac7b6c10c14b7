// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/population.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <typeinfo>
#include <utility>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "model/fenwick.h"
#include "model/frappes.h"
#include "model/rangs_membres.h"
#include "genetics/sortie.h"
#include "base/aleatoire.h"
#include "base/compteurs_run.h"
#include "base/erreur.h"
#include "base/tirages.h"
#include "model/contexte.h"
#include "model/reserve.h"
#include "base/parametres.h"

namespace tessara::noyau {

const char* const MESSAGE_TAILLE_GROUPE = "taille_max_de_groupe doit etre positive";
const char* const MESSAGE_MEMOIRE_DEPART = "memoire insuffisante pour la population de depart";

namespace {
const char* const MESSAGE_ACCIDENT_POSITIF =
    "limite_effectif: accident positif ou nul, personne ne peut mourir pour ramener la population a "
    "taille_max_population";
const char* const MESSAGE_TROP_DE_PASSES = "limite_effectif: trop de passes sans ramener la population a "
                                           "taille_max_population";
// The cap strikes at random, and an accident that needs more strikes than
// this to bring an individual from vitalite_max below vitalite_min is given
// no more passes than one that needs this many: a tiny accident over a wide
// vitality span would otherwise make one year of the cap last for hours.
constexpr std::int64_t COUPS_PAR_MORT_MAX = 1000;
constexpr std::int64_t PASSES_PAR_INDIVIDU = 64;
} // namespace

std::int64_t Population::fondateurs(int taille, int taille_max_de_groupe)
{
    const std::int64_t nb_groupes = 2 * static_cast<std::int64_t>(taille) / taille_max_de_groupe + 1;
    return nb_groupes * (taille / nb_groupes + 1);
}

Population::Population(const Contexte& c, int taille) : contexte_(c)
{
    const Parametres& p = c.p;
    if (p.taille_max_de_groupe <= 0)
        erreur(MESSAGE_TAILLE_GROUPE);
    stat_genes.raz();
    const int nb_groupes = static_cast<int>(2 * static_cast<std::int64_t>(taille) / p.taille_max_de_groupe + 1);
    const int fondateurs = taille / nb_groupes + 1;
    // Population::fondateurs says the same.
    try {
        for (int k = 0; k < nb_groupes; ++k) {
            auto* g = new (std::nothrow) Groupe(c, fondateurs);
            if (!g)
                erreur(" 49864171564");
            insere(g, 1);
        }
        ajoute_mutants(p.nombre_mutants_depart, 1);
        recense(1);
    } catch (...) {
        // A fatal error thrown to an embedding program (a gene the rules
        // read but no locus declares): the groups made so far are freed.
        libere_groupes();
        throw;
    }
}

Population::~Population() { libere_groupes(); }

void Population::libere_groupes()
{
    if (premier())
        do
            delete static_cast<Groupe*>(retire_courant());
        while (suivant());
}

Groupe* Population::premier_groupe() { return premier() ? groupe() : nullptr; }

void Population::ajoute_mutants(int n, int locus)
{
    for (int k = 0; k < n; ++k) {
        auto* i = new (contexte_.reserve) Individu(contexte_, 0);
        if (!i)
            erreur(" 54987511687");
        i->genome.impose_gene(locus, 0, 100, contexte_);
        i->genome.expression(contexte_.genes);
        static_cast<Groupe*>(au_hasard(contexte_.tirages, 0))->accueille(i, 2);
    }
}

ResumeAnnee Population::ouvre_annee()
{
    if (!integre())
        erreur("integrite population");
    affiche(contexte_, contexte_.p.niveau_affichage);
    return resume();
}

int Population::une_annee()
{
    if (nombre == 0)
        return 0;
    // The cap and migration read only the count and the groups, and the
    // figures of every census but the year's last are overwritten before
    // anyone reads them: in between, the dead are removed, then empty groups
    // (after the cap or migration, which remove the dead they make at once
    // and change no one else). Each group removes its dead as soon as its
    // year is over, while its members are still in the processor's caches
    // (no other group's year reads or changes them), and puts its survivors
    // in the cap's arrays, which serve when the cap strikes.
    Frappes frappes(contexte_);
    std::vector<Individu*> survivants;
    std::int64_t avant_les_morts = 0;
    if (premier())
        do {
            Groupe* g = groupe();
            g->une_annee();
            avant_les_morts += g->nombre;
            g->retire_morts(&survivants);
            frappes.ajoute_groupe(g, survivants);
        } while (suivant());
    releve();
    Frappes* const plafond_pret = avant_les_morts > contexte_.p.taille_max_population ? &frappes : nullptr;
    const bool plafond = limite_effectif(plafond_pret);
    if (plafond)
        releve();
    if (migre(plafond ? plafond_pret : nullptr))
        releve();
    scinde();
    // Births fill the slots the dead left, wherever they are, and migration
    // and splits mix the groups: each group's members are put back side by
    // side (a sort of the slots and one move per member), every other year
    // for a population larger than the processor's caches, where it is
    // cheaper than the cache misses of the walks of the years after (every
    // year cost more once the cap's strikes no longer read the members), and
    // only now and then for a small one, where it would cost more than it
    // saves. Before the year's last census, whose two walks then read the
    // members side by side.
    const bool grande = static_cast<std::int64_t>(effectif) * static_cast<std::int64_t>(sizeof(Individu)) >= OCTETS_GRANDE;
    if (++annees_sans_compaction_ >= (grande ? PERIODE_GRANDE : PERIODE_PETITE)) {
        annees_sans_compaction_ = 0;
        compacte();
    }
    recense(1);
    return 1;
}

bool Population::compacte()
{
    // Per group: its size, its cursor, and the place of the cursor's member
    // (-1: the cursor is on the head, which does not move).
    struct Repere {
        Groupe* groupe;
        std::size_t debut;
        int taille;
        Maillon* curseur;
        int place_curseur;
    };
    std::vector<Repere> groupes;
    Maillon* const curseur_population = courant();
    std::size_t total = 0;
    bool possible = true;
    if (premier())
        do {
            Groupe* g = groupe();
            if (!g->sans_signet()) {
                possible = false;
                break;
            }
            groupes.push_back({g, total, g->nombre, g->courant(), -1});
            total += static_cast<std::size_t>(g->nombre);
        } while (suivant());
    // Each group's members in list order at the group's place in `ordre`,
    // read over the links (no cursor moves). The walks of eight groups go
    // on side by side: the processor waits on eight links at once, not on
    // one after another, when the members are scattered.
    std::vector<Individu*> ordre(possible ? total : 0);
    auto fin = [&groupes](std::size_t k) { return groupes[k].debut + static_cast<std::size_t>(groupes[k].taille); };
    constexpr std::size_t VOIES = 8;
    for (std::size_t premier_groupe = 0; possible && premier_groupe < groupes.size(); premier_groupe += VOIES) {
        const std::size_t voies = std::min(VOIES, groupes.size() - premier_groupe);
        Maillon* x[VOIES];
        std::size_t place[VOIES];
        for (std::size_t v = 0; v < voies; ++v) {
            x[v] = groupes[premier_groupe + v].groupe->debut();
            place[v] = groupes[premier_groupe + v].debut;
        }
        for (bool encore = true; encore && possible;) {
            encore = false;
            for (std::size_t v = 0; v < voies; ++v) {
                Maillon* const m = x[v];
                if (!m->lien)
                    continue;
                Repere& r = groupes[premier_groupe + v];
                auto* i = static_cast<Individu*>(m);
                if (place[v] == fin(premier_groupe + v) || typeid(*i) != typeid(Individu) || !i->parrainage.sans_lien()) {
                    possible = false;
                    break;
                }
                if (m == r.curseur)
                    r.place_curseur = static_cast<int>(place[v] - r.debut);
                ordre[place[v]++] = i;
                x[v] = m->lien;
                encore = true;
            }
        }
        for (std::size_t v = 0; possible && v < voies; ++v)
            if (place[v] != fin(premier_groupe + v))
                possible = false;
    }
    if (!possible) {
        pointe(curseur_population);
        return false;
    }
    // The k-th member in group order goes to the k-th lowest slot: the slot
    // at place i receives the member now at place source[i], cycle by cycle
    // through a spare object.
    // One sort of the members by slot, each with its place in group order,
    // gives both the slots in order and where each member stands in them.
    const std::size_t n = ordre.size();
    std::vector<std::pair<Individu*, std::size_t>> par_slot(n);
    for (std::size_t i = 0; i < n; ++i)
        par_slot[i] = {ordre[i], i};
    std::sort(par_slot.begin(), par_slot.end(),
              [](const auto& a, const auto& b) { return std::less<Individu*>()(a.first, b.first); });
    std::vector<Individu*> places(n);
    std::vector<std::size_t> source(n);
    for (std::size_t j = 0; j < n; ++j) {
        places[j] = par_slot[j].first;
        source[par_slot[j].second] = j;
    }
    std::vector<bool> fait(n, false);
    alignas(Individu) unsigned char reserve[sizeof(Individu)];
    // Each move reads one member from a slot anywhere (its destination was
    // read by the move before): the members a few moves ahead on the cycle
    // are asked for early, so that their reads overlap.
    constexpr int AVANCE = 4;
    auto demande = [&places](std::size_t k) {
        const auto* octets = reinterpret_cast<const char*>(places[k]);
        for (std::size_t o = 0; o < sizeof(Individu); o += 64)
            __builtin_prefetch(octets + o);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (fait[i] || source[i] == i) {
            fait[i] = true;
            continue;
        }
        Individu* mis_de_cote = Individu::deplace(places[i], reserve);
        std::size_t j = i;
        std::size_t devant = source[i];
        for (int a = 0; a < AVANCE && devant != i; ++a) {
            demande(devant);
            devant = source[devant];
        }
        while (source[j] != i) {
            if (devant != i) {
                demande(devant);
                devant = source[devant];
            }
            Individu::deplace(places[source[j]], places[j]);
            fait[j] = true;
            j = source[j];
        }
        Individu::deplace(mis_de_cote, places[j]);
        fait[j] = true;
    }
    // Each group relinked over its members' new slots, its cursor back on
    // the same member.
    std::vector<Maillon*> liens(places.begin(), places.end());
    for (const Repere& r : groupes) {
        r.groupe->reordonne(liens.data() + r.debut, r.taille);
        r.groupe->pointe(r.place_curseur >= 0 ? liens[r.debut + static_cast<std::size_t>(r.place_curseur)] : r.curseur);
    }
    pointe(curseur_population);
    return true;
}

void Population::recense(short avec_distances)
{
    effectif = score_max = gain_emetteur_moyen = gain_recepteur_moyen = 0;
    stat_genes.raz();
    // 64 bits: the gains of every group together pass 2^31 in big years.
    std::int64_t emis = 0, recus = 0, echanges = 0;
    if (premier())
        do {
            Groupe* g = groupe();
            g->statistiques(avec_distances);
            if (g->nombre == 0) {
                delete static_cast<Groupe*>(retire_courant());
                continue;
            }
            effectif += g->nombre;
            stat_genes.fusionne(g->stat_genes);
            if (g->score_max > score_max)
                score_max = g->score_max;
            cumule(emis, g->gain_emetteur);
            cumule(recus, g->gain_recepteur);
            echanges += g->nb_echanges;
        } while (suivant());
    stat_genes.finalise(effectif, contexte_.genes);
    if (echanges != 0) {
        gain_emetteur_moyen = sature(emis / echanges);
        gain_recepteur_moyen = sature(recus / echanges);
    }
}

void Population::releve()
{
    effectif = 0;
    if (premier())
        do {
            Groupe* g = groupe();
            if (g->nombre == 0) {
                delete static_cast<Groupe*>(retire_courant());
                continue;
            }
            effectif += g->nombre;
        } while (suivant());
}

namespace {

// The groups in list order with a Fenwick tree of their sizes: finds the
// group holding individual r of the whole population, as a walk from the
// first group subtracting group sizes would, in logarithmic time. Migration
// asks this for every individual it moves.
class RepereGroupes {
public:
    static constexpr int PETIT_GROUPE = 128;

    // With `plafond`, the cap's arrays as it left them this year: each
    // group's members come from there, not from a walk over its links.
    RepereGroupes(Population& population, const Frappes* plafond)
    {
        if (population.premier())
            do
                groupes_.push_back(population.groupe());
            while (population.suivant());
        arbre_.assign(groupes_.size() + 1, 0);
        rangs_.resize(groupes_.size());
        petits_.resize(groupes_.size());
        for (std::size_t i = 0; i < groupes_.size(); ++i)
            arbre_[i + 1] = groupes_[i]->nombre;
        fenwick::construit(arbre_.data(), groupes_.size());
        if (plafond)
            reprend(*plafond);
    }

    // Index of the group holding individual r; r becomes its rank there.
    int trouve(int& r) const { return static_cast<int>(fenwick::cherche(arbre_.data(), groupes_.size(), r)); }

    void ajuste(int indice, int difference)
    {
        fenwick::ajoute(arbre_.data(), groupes_.size(), static_cast<std::size_t>(indice), difference);
    }

    Groupe* groupe(int indice) const { return groupes_[static_cast<std::size_t>(indice)]; }

    // The group's cursor on its member of rank r. A small group walks its
    // links the first time; from its second pick on it gets the array of its
    // members in list order (one walk, then a pointer read per pick and a
    // short move per departure or arrival, where walking its links again
    // after each departure meant a cache miss per member at scale); a large
    // one a tree of ranks. Each is made on first need and then kept in step.
    void pointe(int indice, int r)
    {
        Groupe* g = groupe(indice);
        const auto i = static_cast<std::size_t>(indice);
        auto& rangs = rangs_[i];
        if (!rangs && !petits_[i].fait) {
            if (g->nombre <= PETIT_GROUPE && !petits_[i].deja_pointe) {
                petits_[i].deja_pointe = true;
                g->nieme(r);
                return;
            }
            if (g->nombre <= PETIT_GROUPE) {
                petits_[i].fait = true;
                auto& v = petits_[i].membres;
                v.clear();
                if (g->premier())
                    do
                        v.push_back(g->courant());
                    while (g->suivant());
            } else {
                rangs = std::make_unique<RangsMembres>(*g);
            }
        }
        g->pointe(rangs ? rangs->membre(r) : petits_[i].membres[static_cast<std::size_t>(r)]);
    }
    void depart(int indice, int r)
    {
        const auto i = static_cast<std::size_t>(indice);
        if (auto& rangs = rangs_[i])
            rangs->retire(r);
        else if (petits_[i].fait)
            petits_[i].membres.erase(petits_[i].membres.begin() + r);
    }
    void arrivee(int indice, Maillon* m)
    {
        const auto i = static_cast<std::size_t>(indice);
        if (auto& rangs = rangs_[i])
            rangs->ajoute_en_tete(m);
        else if (petits_[i].fait)
            petits_[i].membres.insert(petits_[i].membres.begin(), m);
    }

private:
    // Both list the groups in list order, the cap's also those it emptied
    // (gone since): each group takes the next of the cap's groups that
    // still holds someone. Should they not match, nothing is taken.
    void reprend(const Frappes& plafond)
    {
        std::size_t j = 0;
        for (std::size_t i = 0; i < groupes_.size(); ++i, ++j) {
            while (j < plafond.nb_groupes() && plafond.nombre(j) == 0)
                ++j;
            if (j == plafond.nb_groupes() || plafond.groupe(j) != groupes_[i] ||
                plafond.nombre(j) != static_cast<std::size_t>(groupes_[i]->nombre))
                return;
        }
        j = 0;
        for (std::size_t i = 0; i < groupes_.size(); ++i, ++j) {
            while (plafond.nombre(j) == 0)
                ++j;
            std::vector<Maillon*> membres(plafond.membres(j), plafond.membres(j) + plafond.nombre(j));
            if (membres.size() <= static_cast<std::size_t>(PETIT_GROUPE)) {
                petits_[i].fait = true;
                petits_[i].membres = std::move(membres);
            } else {
                rangs_[i] = std::make_unique<RangsMembres>(std::move(membres));
            }
        }
    }

    std::vector<Groupe*> groupes_;
    std::vector<int> arbre_;
    std::vector<std::unique_ptr<RangsMembres>> rangs_;
    struct Petit {
        bool deja_pointe = false;
        bool fait = false;
        std::vector<Maillon*> membres;
    };
    std::vector<Petit> petits_;
};

} // namespace

bool Population::limite_effectif(Frappes* pretes)
{
    const Parametres& p = contexte_.p;
    if (effectif <= p.taille_max_population)
        return false;
    // Only deaths bring the count down, and only a negative accident kills
    // the living (they all passed the death test in the last tally).
    if (p.accident >= 0)
        erreur(MESSAGE_ACCIDENT_POSITIF);
    // Far more passes than a run needs: every individual struck often
    // enough to take it from full vitality below the minimum (at most
    // COUPS_PAR_MORT_MAX strikes), 64 times over.
    std::int64_t coups_par_mort =
        (static_cast<std::int64_t>(p.vitalite_max) - p.vitalite_min) / -static_cast<std::int64_t>(p.accident) + 2;
    coups_par_mort = std::clamp<std::int64_t>(coups_par_mort, 1, COUPS_PAR_MORT_MAX + 2);
    const std::int64_t passes_max = PASSES_PAR_INDIVIDU * static_cast<std::int64_t>(effectif) * coups_par_mort;
    std::int64_t passes = 0;
    std::optional<Frappes> les_siennes;
    Frappes& frappes = pretes ? *pretes : les_siennes.emplace(*this, contexte_);
    while (effectif > p.taille_max_population) {
        if (++passes > passes_max) {
            frappes.applique();
            precise_erreur("l'effectif " + std::to_string(effectif) + " dépasse encore taille_max_population (" +
                           std::to_string(p.taille_max_population) + ") après " + std::to_string(passes_max) +
                           " accidents tirés au hasard (" + std::to_string(PASSES_PAR_INDIVIDU) +
                           " par individu et par coup qu'il faut pour en tuer un, " +
                           std::to_string(COUPS_PAR_MORT_MAX) + " coups au plus) ; accident " +
                           std::to_string(p.accident) + " est trop petit pour l'écart vitalite_max - vitalite_min (" +
                           std::to_string(static_cast<std::int64_t>(p.vitalite_max) - p.vitalite_min) + ")");
            erreur(MESSAGE_TROP_DE_PASSES);
        }
        if (frappes.frappe(contexte_.tirages.dans(effectif)))
            --effectif;
    }
    frappes.applique();
    return true;
}

bool Population::migre(const Frappes* plafond)
{
    const int n = static_cast<int>(static_cast<std::int64_t>(contexte_.p.taux_migration) * effectif / 100);
    if (nombre < 2 || n <= 0)
        return false;
    RepereGroupes repere(*this, plafond);
    for (int k = 0; k < n; ++k) {
        int r = contexte_.tirages.dans(effectif);
        int source = repere.trouve(r);
        Groupe* g = repere.groupe(source);
        repere.pointe(source, r);
        Individu* migrant = g->extrait();
        repere.depart(source, r);
        repere.ajuste(source, -1);
        // Any group, its own included: one draw over the groups.
        int destination = contexte_.tirages.dans(nombre);
        repere.groupe(destination)->accueille(migrant, 2);
        repere.arrivee(destination, migrant);
        repere.ajuste(destination, +1);
    }
    return true;
}

void Population::scinde()
{
    const int limite = contexte_.p.taille_max_de_groupe;
    if (premier())
        do {
            Groupe* g = groupe();
            if (g->nombre <= limite)
                continue;
            auto* nouveau = new (std::nothrow) Groupe(contexte_, 0);
            if (!nouveau)
                erreur(" 98617164");
            const int moitie = g->nombre / 2;
            RangsMembres rangs(*g);
            for (int k = 0; k < moitie; ++k) {
                // The draw of a pick among all members.
                int r = contexte_.tirages.dans(g->nombre);
                g->pointe(rangs.membre(r));
                rangs.retire(r);
                nouveau->accueille(g->extrait(), 2);
            }
            insere(nouveau, 1);
        } while (suivant());
}

void Population::prend_photo(int force)
{
    Sortie& photo = contexte_.sortie;
    if (!photo.image_due(force))
        return;
    recense(0);
    photo.debut_image(contexte_.p.longueur_genome, effectif);
    if (Groupe* premier = premier_groupe()) {
        premier->alliances(1);
        do
            groupe()->alliances(0);
        while (suivant());
    }
    photo.fin_image();
    if (Groupe* premier = premier_groupe())
        premier->meilleur();
}

namespace {
// x as an int, held within the int range (0 for NaN): the summary's figures
// of a restored run whose gene sums were stored out of all proportion.
int entier_borne(double x)
{
    if (!(x == x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}
} // namespace

ResumeAnnee Population::resume()
{
    ResumeAnnee r;
    r.score_max_population = score_max;
    for (int k = 0; k < Parametres::NB_LOCI; ++k) {
        const auto i = static_cast<std::size_t>(k);
        r.moyennes[i] = entier_borne(stat_genes.moyenne(k) * 100);
        r.ecarts[i] = entier_borne(stat_genes.ecart(k) * 100);
    }
    if (Groupe* premier = premier_groupe()) {
        r.avec_groupe = true;
        r.score_max = premier->score_max;
        r.score_moyen = static_cast<int>(premier->sc_moy);
        r.distance = static_cast<int>(premier->distance_moy * 100);
    }
    return r;
}

void Population::clot_periode(ResumeAnnee& r)
{
    prend_photo(0);
    contexte_.sortie.fin_periode();
    // An empty population records nothing for the period, in either mode.
    r.enregistre = effectif != 0 && nombre != 0;
    if (r.enregistre && contexte_.p.simulation == 1)
        premier_groupe()->bilan_optimiseur(r);
}

void Population::affiche(const Contexte&, int niveau)
{
    const Parametres& p = contexte_.p;
    if (niveau < 10)
        return;
    Sortie& a = contexte_.sortie;
    a.texte("nb grpes: ");
    a.entier(nombre);
    if (p.simulation == 2) {
        auto centieme = [](double v) { return static_cast<int>(v * 100); };
        auto part = [this](int l, int k) { return effectif == 0 ? 0 : stat_genes.compte(l, k) * 100 / effectif; };
        a.retient("G1M", centieme(stat_genes.moyenne(1)), false);
        a.retient("G1E", centieme(stat_genes.ecart(1)), false);
        a.retient("G2M", centieme(stat_genes.moyenne(2)), false);
        a.retient("G2E", centieme(stat_genes.ecart(2)), false);
        a.retient("G1a", part(1, 0), false);
        a.retient("G1b", part(1, 1), false);
        a.retient("G2a", part(2, 0), false);
        a.retient("G2b", part(2, 1), false);
        a.retient("B_E", gain_emetteur_moyen, false);
        a.retient("B_R", gain_recepteur_moyen, true);
    }
    if (niveau >= 12) {
        a.texte("taille: ");
        a.entier(effectif);
        if (p.simulation == 2) {
            a.texte("nbmales: ");
            a.entier(stat_genes.compte(0, 1));
            a.texte("nbfemelles: ");
            a.entier(stat_genes.compte(0, 0));
            a.texte("nbmorts:");
            a.entier(contexte_.compteurs.nb_morts);
        }
    }
    if (niveau >= (p.simulation == 2 ? 20 : 12)) {
        Liste::affiche(contexte_, niveau);
        a.texte("____________________________________");
        a.fin_ligne();
    }
}

} // namespace tessara::noyau
