#pragma once
// The whole simulated society: a list of groups, one year at a time.
//
// A year shows and records the state reached so far, lets every group live
// its year, then applies the population's rules in order: removal of the
// dead, the population cap, migration, and the splitting of large groups.

#include <string>
#include <vector>

#include "genetics/stat_genes.h"
#include "model/groupe.h"
#include "model/liste.h"

class Population : public ListeMemo {
public:
    explicit Population(int taille);
    // `termine` when it was not called (a failure there is already logged
    // and reported: a destructor lets it go), then every group is freed.
    ~Population() override;

    // One last end-of-period record; once. A failure is the fatal error,
    // thrown to an embedding program from here.
    void termine();

    // 1 when the year was computed; 0 when no group is left.
    int une_annee();
    // Genome picture and alliance file, when due or when forced.
    void prend_photo(int force);

    void affiche(int niveau) override;
    // The end-of-period record: picture, then one curve data line.
    void bilan() override;

    void recense(short avec_distances);
    // Each answers whether it changed anything (a strike or a move).
    bool limite_effectif();
    bool migre();
    void scinde();
    void ajoute_mutants(int n, int locus);
    // The year's curve points for the window, by curve number.
    void trace_courbes();
    // The name of each curve `trace_courbes` fills, by curve number (empty
    // for the unused ones): "distance", the locus's gene name, "ecart "
    // and the gene name, the optimiser's "score max" and "score moyen".
    static std::vector<std::string> noms_courbes();
    // The name of each column `bilan` records in a curve data line after the
    // year count, in order: the locus's gene name and "distance", or the
    // optimiser's "score max", "score moyen", "distance", "bosses",
    // "demi_tours".
    static std::vector<std::string> noms_colonnes();

    Groupe* groupe() { return static_cast<Groupe*>(courant()); }
    // The first group (cursor on it), or null.
    Groupe* premier_groupe();

    StatGenes stat_genes;
    int effectif = 0;
    int gain_emetteur_moyen = 0;
    int gain_recepteur_moyen = 0;
    int score_max = 0;

private:
    void libere_groupes();
    bool termine_ = false;
};

// Message of the fatal error for a group size limit that cannot hold anyone.
extern const char* const MESSAGE_TAILLE_GROUPE;
