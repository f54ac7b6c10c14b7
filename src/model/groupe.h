// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A group: the individuals that meet, exchange, are ranked and mate together.
//
// Members stand males first (`nb_males` of them), then females; insertions
// with mode 2 put a member first whatever its sex, and the sort before
// reproduction restores the order.

#include <cstdint>
#include <vector>

#include "model/individu.h"
#include "genetics/stat_genes.h"
#include "model/liste.h"
#include "model/scenario.h"

namespace tessara::noyau {

struct ResumeAnnee;

class Groupe : public ListeMemo {
public:
    // A group of n founders with the next group number; n < 0 makes an empty
    // temporary group numbered 0.
    Groupe(const Contexte& c, int n);
    // Takes every member off and frees it.
    ~Groupe() override;

    void affiche(const Contexte& c, int niveau) override;
    // The optimiser's end of period (first group only): sorts the members,
    // checks the best one against `score_max`, and walks its genome once
    // more for the summary's maze counts.
    void bilan_optimiseur(ResumeAnnee& r);

    // Mode 2 puts the member first; a male (or mode 2) goes first, a female
    // after the last male. Returns the member's new rank.
    int accueille(Individu* i, int mode);
    // Takes the member under the cursor out.
    Individu* extrait();
    // Removes the dead and recomputes the group's figures. The gene counts
    // are kept up to date by arrivals and departures and are not recounted.
    void statistiques(short avec_distances);
    // Removes the dead only (the figures stay as they were); what a census
    // needs between two steps that only strike or move members. With
    // `survivants`, the members left are put there in list order.
    void retire_morts(std::vector<Individu*>* survivants = nullptr);
    // The gene record recounted from the members (a restored group). The
    // sums of loci too large for exact sums (see `loci_recomptes_`) are
    // left as they stand: each tally recounts them in list order.
    void recompte_genes();
    // Strikes member r with the `accident` vitality change; 1 when it died.
    int accident(int r);
    // The same for the member under the cursor.
    int frappe();
    // Orders the selected members (0 females, 1 males, 2 everyone) by
    // ranking score in 129 buckets and renumbers their ranks.
    void trie(int selection);
    void naissance(Individu* p1, Individu* p2);
    // A mate for female q; 1 with the cursor on him.
    int choisit_conjoint(Individu* q);
    void reproduction();
    // Every member ages (the group's bonus computed first) and the group is
    // tallied, in one walk; the exchange counters start the year at 0.
    void vieillissement();
    void une_annee();
    // With `entete`: the alliance file of this group; else one picture row
    // per member.
    void alliances(short entete);
    // Shows the best member's genome (the optimiser's best solution).
    void meilleur();

    // The exchanges of the year under the scenario's rules, then the
    // scenario's own end of the year.
    void interactions();
    // Whether the ageing walk also starts each member's exchange year
    // (`Individu::debut_interactions`), sparing `interactions` its walk: a
    // scenario without exchanges, without a start of the year and without
    // bonuses in the ageing (nothing then reads the counters in between).
    static bool debut_d_annee_au_vieillissement(const scenarios::Regles& r)
    {
        return !r.offre && !r.debut_annee && !r.bonus_individuel && !r.bonus_de_groupe;
    }
    // One round: each member offers to a partner under the rules of
    // scenario `type`; nothing for a scenario without exchanges.
    void echange(int type);
    // The same round under `regles` (those of `type`, or a test's copy).
    // With `resout_entre_les_deux` the partner draws read the members and
    // their coalitions by rank from the arrays of `prepare_partenaires`
    // (no member read per draw); otherwise each draw looks the member up.
    void echange(int type, const scenarios::Regles& regles);
    // Draws p's partner (cursor on it); 0 when none was found.
    int choisit_interlocuteur(int type, Individu* p);
    // Each member and its coalition by rank, for `choisit_par_rang`.
    void prepare_partenaires();
    // The draws of `choisit_interlocuteur` for the member of rank `rang`,
    // read from those arrays: the partner's rank, or -1 when none was found.
    // The cursor does not move.
    int choisit_par_rang(int rang, bool par_coalition);

    // Score used for ranking: with `partage_genetique`, boosted by the mean
    // genetic distance to the group.
    int score_de_rang(Individu* i) const;
    // The run this group belongs to.
    const Contexte& contexte() const { return contexte_; }
    Individu* membre() { return static_cast<Individu*>(courant()); }
    // The last member (cursor on it); null for an empty group.
    Individu* dernier();

    int numero_groupe = 0;
    int nb_males = 0;
    int nb_coalitions = 0;
    int nb_coalitions_efficaces = 0;
    float distance_moy = 0;
    float sc_moy = 0;
    float score_mut = 0;
    float vit_moy = 0;
    float efficacite_moy = 0;
    StatGenes stat_genes;
    int score_max = -10;
    // 64 bits: a year of large exchanges in a large group adds up past 2^31.
    std::int64_t gain_emetteur = 0;
    std::int64_t gain_recepteur = 0;
    std::int64_t nb_echanges = 0;

    // A tally's member (dead or alive, in list order) with its marker bits
    // packed (see groupe.cpp).
    struct MembreADistance {
        std::uint64_t bits[(Genome::TAILLE + 63) / 64];
        bool mort;
        Individu* membre;
    };

private:
    // `choisit_par_rang`'s draws, from the run's `Tirages` or a series.
    template <typename Source>
    int choisit_par_rang(Source& t, int rang, bool par_coalition);
    void libere_membres();
    // The tally; with `vieillir` (and no distances) each member first ages
    // (`vieillissement`).
    void compte(short avec_distances, bool vieillir);
    // The dead member under the cursor leaves and is freed.
    void enterre(Individu* m);
    // A tally's mean genetic distances (see groupe.cpp): the dead removed,
    // then the mean of the survivor of rank `vivant`.
    void prepare_distances();
    // Each survivor's mean distance, by rank among the survivors.
    void calcule_moyennes();

    const Contexte& contexte_;
    // `trie`'s scratch space, kept between calls.
    struct PlaceDeTri {
        int seau;
        Individu* membre;
        // The last unselected member before it in the list (or the head).
        Maillon* avant;
    };
    std::vector<PlaceDeTri> places_de_tri_;
    std::vector<Maillon*> ordre_;
    // A round's members and their coalitions by rank (`prepare_partenaires`),
    // kept in step by the round as `resout` changes the two coalitions.
    std::vector<Individu*> par_rang_;
    std::vector<int> coalitions_;
    // Set by `interactions` while its rounds run on the arrays it filled.
    bool partenaires_prets_ = false;
    // `prepare_distances`'s members (dead or alive, in list order) with
    // their marker bits, the survivors' places, and the term of each count
    // of differing bits.
    struct Distances {
        std::vector<MembreADistance> membres;
        std::vector<int> vivants;
        std::vector<float> termes;
        std::vector<float> moyennes;
        int mots = 0;
    } distances_;
    // Loci whose values may be too large for sums kept exactly in doubles
    // (above 2^11, whose squares summed over up to 2^31 members could pass
    // 2^53): each tally recounts their sums over the members in list order,
    // as the first tally of a record does. The others are kept exactly.
    // Set by `une_annee` when the exchanges could change nothing a tally
    // reads: the ranking that follows reuses the tally just made.
    bool compte_a_jour_ = false;
    int loci_recomptes_[StatGenes::NB_LOCI] = {};
    int nb_loci_recomptes_ = 0;
};

} // namespace tessara::noyau
