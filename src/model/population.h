// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole simulated society: a list of groups, one year at a time.
//
// A year opens on the state reached so far (its summary, its picture), then
// every group lives its year, then the population's rules apply in order:
// removal of the dead, the population cap, migration, and the splitting of
// large groups. What the summary becomes (file line, curves) is the run's
// business: the population never writes it anywhere.

#include <cstdint>

#include "genetics/stat_genes.h"
#include "model/groupe.h"
#include "model/liste.h"
#include "model/resume_annee.h"

namespace tessara::noyau {

class Frappes;

class Population : public ListeMemo {
public:
    Population(const Contexte& c, int taille);
    // How many founders `Population(taille)` makes: groups of at most half
    // the group size limit, one more member each.
    static std::int64_t fondateurs(int taille, int taille_max_de_groupe);
    // No group yet and nothing drawn: a population that a checkpoint then
    // restores.
    struct AReprendre {};
    Population(const Contexte& c, AReprendre) : contexte_(c) {}
    // Every group is freed.
    ~Population() override;

    // Opens the year: checks the lists, shows the text display, and returns
    // the summary of the state the last year left.
    ResumeAnnee ouvre_annee();
    // The statistics of the last census, the first group's included.
    ResumeAnnee resume();
    // The end of a period: the genome picture when due, then, when someone
    // is left, the optimiser's check of its best member and its counts;
    // `r` then says whether the period records a line.
    void clot_periode(ResumeAnnee& r);
    // Lives the year opened: 1 when it was computed, 0 when no group is left.
    int une_annee();
    // Genome picture and alliance file, when due or when forced.
    void prend_photo(int force);

    void affiche(const Contexte& c, int niveau) override;

    void recense(short avec_distances);
    // Between the steps of a year, what the next step reads of a census:
    // empty groups gone and the count (the steps remove the dead they
    // make); the year's last census computes the rest.
    void releve();
    // Each answers whether it changed anything (a strike or a move). The
    // cap strikes `frappes` when given, filled as the groups removed their
    // dead this year, else arrays it fills itself.
    bool limite_effectif(Frappes* frappes = nullptr);
    // With `plafond`, the cap's arrays as it left them this year, in step
    // with the groups (the dead and the emptied groups gone, nobody moved).
    bool migre(const Frappes* plafond = nullptr);
    void scinde();
    // Stores the members in memory in group order, group after group, each
    // group's members in list order, in the slots they already occupy
    // (lowest address first), so that a walk over a group reads neighbours.
    // Nothing else changes (values, orders, cursors). Not done (false) when
    // a member has a patron or a follower (their records point at each
    // other) or a group holds a saved cursor.
    bool compacte();
    void ajoute_mutants(int n, int locus);

    Groupe* groupe() { return static_cast<Groupe*>(courant()); }
    // The first group (cursor on it), or null.
    Groupe* premier_groupe();

    StatGenes stat_genes;
    int effectif = 0;
    int gain_emetteur_moyen = 0;
    int gain_recepteur_moyen = 0;
    int score_max = 0;

    // The run this population belongs to.
    const Contexte& contexte() const { return contexte_; }

private:
    void libere_groupes();

    // Compaction every PERIODE_GRANDE years from this many bytes of members
    // on, else every PERIODE_PETITE years; the years since the last one are
    // not kept by a checkpoint (a compaction changes nothing a run shows).
    static constexpr std::int64_t OCTETS_GRANDE = 16 << 20;
    static constexpr int PERIODE_GRANDE = 2;
    static constexpr int PERIODE_PETITE = 32;
    int annees_sans_compaction_ = 0;

    const Contexte& contexte_;
};

// Message of the fatal error for a group size limit that cannot hold anyone.
extern const char* const MESSAGE_TAILLE_GROUPE;
// Message of the fatal error for a starting population that the machine's
// memory cannot hold (detail: how many individuals, how much memory).
extern const char* const MESSAGE_MEMOIRE_DEPART;

} // namespace tessara::noyau
