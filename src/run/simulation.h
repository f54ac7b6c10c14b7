// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run and everything it has: its parameters, its run state, its
// generator, its gene table, its population, its outputs (curve file,
// genome pictures, run log, text display), its display link and the
// directory its files go to.
//
// Several runs may live in one process, each stepped in turn or on its own
// thread: a run hands its context (model/contexte.h) down to its population
// explicitly, and installs only its rescue record for the fatal error
// routine on the thread computing it, for the length of each call
// (`GardeSecours`).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/aleatoire.h"
#include "base/compteurs_run.h"
#include "base/erreur.h"
#include "base/parametres.h"
#include "base/tirages.h"
#include "genetics/labyrinthe.h"
#include "genetics/optimisation.h"
#include "genetics/table_genes.h"
#include "model/colonnes_annee.h"
#include "model/contexte.h"
#include "model/table_individus.h"
#include "output/journal.h"
#include "output/sorties.h"
#include "run/modules.h"

namespace tessara::noyau {

class Population;
class Reserve;
class Stockage;
class Trace;
struct ResumeAnnee;

// What the end of a run wrote, besides the curve file.
struct Bilan {
    bool journal_ecrit = false;  // a line in "tessara.mem"
    bool journal_absent = false; // no "tessara.mem" where the run writes: no log kept
    int images = 0;              // genome pictures written as BMP files
};

class Simulation {
public:
    // Builds the run from its parameters: display link, curve file
    // "`nom_base`.tsd", generator seeded with `graine` (else the parameters'
    // `graine`, else the clock), gene table, founders. Files it names itself
    // go to `dossier` ("" : the current directory). The seed in use is
    // printed on standard output when `annonce_graine`.
    // A `scenario` given is the run's own user scenario, for a `scenario`
    // key of 100 or more (else a registered one serves, run/modules.h).
    Simulation(std::unique_ptr<Parametres> parametres, const std::string& nom_base, const std::string& dossier = "",
               std::optional<std::uint32_t> graine = {}, bool annonce_graine = true,
               std::shared_ptr<const ScenarioEnregistre> scenario = {});
    // Ends the run as `termine` does when it was not ended yet; after a fatal
    // error (see ErreursEnExceptions) frees everything without writing more.
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Continues the run whose checkpoint is `chemin` (run/reprise.h), from
    // the year it was written after: its parameters, or `changes` when
    // given (they may differ only where Reprise::cle_refusee allows). Its
    // base name is `chemin` without ".chk": its curve file BASE.tsd must
    // still hold what it held then, or more (it is cut back to its size at
    // the checkpoint). With a `dossier`, the run goes on there as a branch:
    // its files are written in `dossier` (the curve file starting as a copy
    // of what BASE.tsd held), and those beside the checkpoint stay as they
    // are, so that one checkpoint can be continued several ways. Everything is read and checked before any file is
    // touched; a checkpoint that cannot be used is a fatal error.
    static std::unique_ptr<Simulation> reprend(const std::string& chemin, std::unique_ptr<Parametres> changes = {},
                                               const std::string& dossier = "",
                                               std::shared_ptr<const ScenarioEnregistre> scenario = {});
    // Writes the run's checkpoint to `chemin` (between two years).
    void ecrit_reprise(const std::string& chemin) const;
    // A run continued in place from a checkpoint older than its curve file
    // (which held later years, now cut off): what it says of the year it
    // goes back to. "" otherwise.
    const std::string& retour_en_arriere() const { return retour_en_arriere_; }
    // "`nom_base`.chk", where the program keeps its run's checkpoint.
    std::string chemin_reprise() const { return nom_base_ + ".chk"; }

    // One yearly step; see the run modes in the window's contract:
    // 0 one year, no year limit; 1 and 2 year limit then one year; 3 a forced
    // genome picture only. Returns 2 at the end (year limit or convergence),
    // -1 when the run stopped for good (died out, or a fatal error).
    int etape(int mode);
    // Destroys the run's objects in order (each writes its part of the
    // files); the run can do nothing more.
    Bilan termine();
    // Ends a run that computed no year without writing anything: its
    // files stay as they were (a stop asked while the run was being made).
    void abandonne();
    // Makes the run's last record now, as `termine` would make it (its
    // line then stands in `lignes_resume`); `termine` does not make it
    // again. For a run that has reached its end and whose reader wants the
    // whole of it before the files are completed. The record changes the
    // run (its census, ranking, the maze's walk): the run's checkpoint as it
    // stood before is kept, so that `ecrit_reprise` still writes the run a
    // later year limit continues.
    void enregistre_la_fin();

    // The columns of the curve data file that a run of these parameters
    // writes, the year count first, without making the run: the gene table
    // is laid out for them (a fatal error when their genes do not fit, as
    // for the run). A user's scenario adds its own: `scenario`'s, else the
    // one registered under its number (none registered: the built-in ones).
    static std::vector<DescriptionColonne> colonnes(const Parametres& p, const ScenarioEnregistre* scenario = nullptr);

    const Parametres& parametres() const { return *parametres_; }
    // The year reached (-1 before the first) and the deaths so far.
    const CompteursRun& compteurs() const { return compteurs_; }
    int annee() const { return compteurs_.annee; }
    // The year limit `nb_periodes_de_vie` is reached.
    bool fin_atteinte() const;
    // Null once the run ended.
    Population* population() { return population_.get(); }
    Trace& lien_fenetre() { return *lien_; }
    std::uint32_t graine() const { return graine_; }
    int compteur_convergence() const { return convergence_; }
    const std::string& dossier() const { return dossier_; }
    const std::string& nom_base() const { return nom_base_; }
    bool terminee() const { return !population_; }
    // The user's scenario of the run, null for a built-in one.
    const scenarios::Utilisateur* utilisateur() const { return utilisateur_.get(); }

    // Every `annees` years (0: never) from now on, the table of individuals
    // (model/table_individus.h) of the state the year's curve line records
    // is appended to "`nom_base`.tsi", created with its header line when the
    // run is new or the file missing. Fatal when it cannot be written.
    void ecrit_individus_tous_les(int annees);
    // The table of the population as it stands (empty once ended).
    TableIndividus individus();

    // The yearly summary as the curve file records it: from now on every
    // recorded line is also kept, for `lignes_resume`.
    void garde_resume();
    // "annee", then the name of each recorded statistic.
    std::vector<std::string> colonnes_resume();
    const std::vector<std::vector<int>>& lignes_resume() const { return lignes_; }
    // Means of each column over the kept lines, truncated, as the run log
    // gives them.
    std::vector<int> moyennes_resume() const;

    // Installs the run's rescue record for the fatal error routine on the
    // calling thread until its end; nested scopes of the same run do nothing.
    class GardeSecours {
    public:
        explicit GardeSecours(Simulation& s);
        ~GardeSecours();
        GardeSecours(const GardeSecours&) = delete;
        GardeSecours& operator=(const GardeSecours&) = delete;

    private:
        Simulation* simulation_;
        Simulation* precedente_;
    };

    // The checkpoint reads and restores the whole state (run/reprise.cpp).
    friend class Reprise;

private:
    // Opens a new year: the year count, the optimiser's yearly reset and the
    // display link's count of periods.
    void annee_suivante();
    // The year's points to the window's curves.
    void montre(const ResumeAnnee& r);
    // A user's scenario's own columns into `r`, when they are recorded or
    // shown this year.
    void releve(ResumeAnnee& r);
    ColonnesAnnee colonnes_du_run() const;
    // The end of a period: the population's (picture, optimiser's check),
    // then the year's line to the curve data file.
    void clot_periode(ResumeAnnee& r);
    void construit(const std::string& nom_base, std::optional<std::uint32_t> graine, bool annonce_graine);
    // The parts a run has before its population, for a new run or one
    // continued from its checkpoint (whose curve file is not emptied).
    void prepare(bool reprise);
    struct EnReprise {};
    Simulation(EnReprise, std::unique_ptr<Parametres> parametres, const std::string& nom_base,
               const std::string& dossier);
    // Frees the population and the outputs (they write nothing more after a
    // fatal error).
    void libere();
    std::string dossier_;
    std::string nom_base_;
    std::unique_ptr<Parametres> parametres_;
    std::unique_ptr<Trace> lien_;
    Journal journal_;
    std::unique_ptr<Stockage> courbes_;
    // Before the population: its individuals live there.
    std::unique_ptr<Reserve> reserve_;
    // What the model reports goes there: text display, pictures, the
    // alliance and maze files.
    Sorties sorties_;
    ColonnesAnnee colonnes_;
    TableGenes table_genes_;
    Tirages tirages_;
    Numeros numeros_;
    Sauvetages sauvetages_;
    CompteursRun compteurs_;
    labyrinthe::Etat labyrinthe_;
    EtatOptimiseur optimiseur_;
    // A user's scenario: the one given to the run, and its rules.
    std::shared_ptr<const ScenarioEnregistre> scenario_propre_;
    std::unique_ptr<scenarios::Utilisateur> utilisateur_;
    // What the model reads and changes of this run, handed down to the
    // population; refers to the members above.
    Contexte contexte_;
    std::unique_ptr<Population> population_;
    std::vector<std::vector<int>> lignes_;
    std::uint32_t graine_ = 0;
    int convergence_ = 0;
    bool fin_enregistree_ = false;
    int periode_individus_ = 0;
    void ajoute_individus(const std::string& texte, bool nouveau) const;
    // The run's checkpoint as bytes (run/reprise.cpp), and as it stood
    // before its last record was made.
    std::string etat_reprise() const;
    std::string reprise_avant_fin_;
    // A continued run: the curve file's size at its checkpoint.
    long long taille_courbes_reprise_ = -1;
    std::string retour_en_arriere_;
};

} // namespace tessara::noyau
