// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// tessara inside another program: load parameters, run a simulation year by
// year, read what it records, finish it.
//
//     tessara::Parametres p = tessara::Parametres::depuis_fichier("scenario3_echange.tso");
//     p.fixe("nb_periodes_de_vie", 50);
//     tessara::Simulation s(p, "runs/a", 7);          // files in runs/a, seed 7
//     while (s.avance() == tessara::Etat::en_cours) {}
//     tessara::Resume r = s.resume();                  // column names, one row per recorded year
//     s.termine();                                     // the curve file and run log completed
//
// A run saved between two years goes on later, or several ways at once:
//
//     s.sauve("runs/histoire.chk");                    // and runs/histoire.tsd, its curves so far
//     tessara::Parametres q = tessara::Parametres::depuis_reprise("runs/histoire.chk");
//     q.fixe("parametre3", 150);
//     tessara::Simulation b = tessara::Simulation::reprend("runs/histoire.chk", "runs/b", &q);
//
// Each Simulation owns its whole run: several may live in one program, be
// stepped in turn, or each on its own thread (one thread at a time per
// simulation). A fatal error of a run (what ends the `tessara` program with
// status 1) throws `tessara::Erreur` from the call that met it: its message
// is the one "tessara.err" receives, the lines recorded so far are written
// as the program would, and the simulation is left in the state
// `Etat::erreur`, where every call but the readers throws again.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tessara {

namespace scenario {
class Scenario;
}

// A fatal error: the message and its detail, as appended to "tessara.err"
// (exact bytes); what() is the readable report the program prints on stderr
// (UTF-8, with what to change).
class Erreur : public std::runtime_error {
public:
    Erreur(const std::string& message, const std::string& detail, const std::string& rapport);
    const std::string& message() const { return message_; }
    const std::string& detail() const { return detail_; }

private:
    std::string message_;
    std::string detail_;
};

// A fatal error met by a view inside a hook of a user's scenario (a gene no
// locus declares, a free parameter the file does not give, a draw of a
// negative n...) leaves the view's call as an exception of the run, which
// the hook lets pass: the run has failed with it, and the Simulation's call
// throws it as Erreur. For a language binding that hands what leaves a view
// to its own hooks: that error as an Erreur when `e` is one, else none.
std::optional<Erreur> erreur_du_run(std::exception_ptr e);

// The parameters of a run: the keys of a parameter file, each an integer,
// with the same defaults and the same checks.
class Parametres {
public:
    // No key given: the defaults (mandatory keys must still be set).
    Parametres() = default;
    // Reads a parameter file; throws Erreur when it cannot be read.
    static Parametres depuis_fichier(const std::string& chemin);
    // The parameters of the run saved in the checkpoint `chemin` (see
    // `Simulation::sauve`), to continue it with some of them changed; its
    // name is the checkpoint's base name. Throws Erreur when the checkpoint
    // cannot be used.
    static Parametres depuis_reprise(const std::string& chemin);

    // Sets `cle`, replacing its earlier value. Throws Erreur (the message of
    // the parameter file's check) for an unknown key or a refused value.
    void fixe(const std::string& cle, int valeur);
    // The value given to `cle`, if any.
    std::optional<int> valeur(const std::string& cle) const;

    // Every key these parameters give, in reading order, with the value the
    // run reads (the first line of a key decides, a key set in code wins).
    // Throws Erreur when the run would refuse them.
    std::vector<std::pair<std::string, int>> valeurs() const;

    // The parameter file these parameters make. Parameters set in code
    // alone (no file) give the keys they leave out that have a value in
    // code (see `Cle::defaut_en_code`).
    std::string texte() const;
    // The run's name: the file's name up to its first '.', "tessara" for
    // parameters set in code, the checkpoint's file name without ".chk" for
    // a checkpoint's.
    const std::string& nom() const { return nom_; }

private:
    std::string nom_ = "tessara";
    std::string texte_fichier_;                     // from depuis_fichier
    std::vector<std::pair<std::string, int>> cles_; // set in code, they win
};

// The program's version ("1.0").
const char* version();

// One key of the parameter file, from the table the reader checks values
// against (docs/parametres.md is written from it).
struct Cle {
    std::string nom;
    std::string sens;
    std::string unite;
    std::string defaut; // when absent from a file: "mandatory", "0", "absent (...)"...
    int min = 0;        // accepted values: min .. max
    int max = 0;
    std::optional<int> defaut_en_code; // taken by parameters set in code that leave the key out
    std::string usage;                 // where the value plays a part: "all", "simulation 2", ...
};
// Every key, in the order the reader reads them.
std::vector<Cle> cles();

// One column of the curve file, under the name every output gives it (the
// window's legend, `Resume`, the Python module, `tessara --colonnes`).
struct Colonne {
    std::string nom;    // "year", "emetteur1", "distance", "score_max", ...
    std::string ancien; // the experiment tool's former name ("locus2"), "" when it had none
    std::string sens;   // what the value is, with its unit
};
// The columns a run of these parameters records, the year count first.
// Throws Erreur when the run would refuse them.
std::vector<Colonne> colonnes(const Parametres& parametres);

// Where a run stands after a step.
enum class Etat {
    en_cours,      // more years to compute
    limite_annees, // `nb_periodes_de_vie` reached
    convergence,   // the convergence test held long enough
    eteinte,       // the population died out
    terminee,      // `termine` was called
    erreur,        // a fatal error stopped it
};
// "en cours", "limite des annees", "convergence", "population eteinte", ...
const char* nom_etat(Etat e);

// The yearly summary of the years recorded so far, as the curve file holds
// it: the year count then the recorded statistics.
struct Resume {
    std::vector<std::string> colonnes; // "year", then one name per statistic (see `colonnes`)
    std::vector<std::vector<int>> lignes;
};

// The run log's fields, as its line in "tessara.mem" would hold them (names
// as in "tessara.sgn"); the means are those of the lines recorded so far.
using Journal = std::vector<std::pair<std::string, long long>>;

// The current population's genomes, one row of bits (0 or 1) per individual.
struct Genomes {
    int individus = 0;
    int bits = 0;                      // genome length
    std::vector<std::uint8_t> valeurs; // individus x bits, row after row
};

// The current population, one row per living individual (the columns of
// the program's BASE.tsi: year, group, individual, age, male, vitality,
// score, coalition, then each declared gene).
struct Individus {
    std::vector<std::string> colonnes;
    std::size_t lignes = 0;
    std::vector<int> valeurs; // lignes x colonnes, row after row
};

// A user's scenario given to one run (include/tessara/scenario.h): it
// serves the number the run's `scenario` key names, 100 or more. `module`
// and `version` are recorded in the run's checkpoints, which a run resumed
// without the same scenario refuses.
struct ScenarioUtilisateur {
    std::shared_ptr<scenario::Scenario> objet; // made by scenario::fabrique
    std::string nom;
    std::string module = "embarque";
    std::string version;
};
// The columns a run of these parameters with this scenario records: the
// built-in ones, then the scenario's own. Throws Erreur as `colonnes`.
std::vector<Colonne> colonnes(const Parametres& parametres, const std::optional<ScenarioUtilisateur>& scenario);

class Simulation {
public:
    // Creates the run: its files go to `dossier` (created when missing); the
    // curve file is "dossier/NOM.tsd", NOM from the parameter file's name
    // ("tessara" for parameters set in code). The seed is `graine`, else the
    // parameters' `graine`, else one from the clock. Headless whatever
    // `niveau_affichage` says. Throws Erreur.
    // With a `scenario`, the run's `scenario` key must be 100 or more.
    explicit Simulation(const Parametres& parametres, const std::string& dossier = ".",
                        std::optional<std::uint32_t> graine = std::nullopt,
                        const std::optional<ScenarioUtilisateur>& scenario = std::nullopt);
    // Finishes the run when it was not (as `termine`), without throwing.
    ~Simulation();
    Simulation(Simulation&&) noexcept;
    Simulation& operator=(Simulation&&) noexcept;

    // Computes up to `annees` years; stops early at the run's end, whose
    // last record is then made (the curve file's last line is in `resume`).
    Etat avance(int annees = 1);
    // Computes every year left.
    Etat jusqua_la_fin();
    // Completes the files (curve file, run log line when "tessara.mem"
    // exists in the directory); the run computes nothing more.
    void termine();

    // Writes the run's checkpoint to `chemin`: its whole state between two
    // years (versioned, checksummed, written beside then renamed), and, when
    // they are not the run's own, the curves recorded so far to BASE.tsd
    // beside it (BASE: `chemin` without ".chk"): the run goes on from that
    // pair (`reprend`). A run that has reached its end is saved as it stood
    // before its last record, so that it may go on to a later year limit.
    // Throws Erreur for a run finished, failed or died out, and when the
    // files cannot be written (the run is left as it was).
    void sauve(const std::string& chemin);
    // Continues the run saved in the checkpoint `chemin` from the year it
    // was saved after; each year is then the one the uninterrupted run
    // would have lived. Without `dossier`, in place: its files are those
    // beside the checkpoint (BASE.tsd is cut back to what it held then).
    // With a `dossier` (created when missing, removed again when the
    // checkpoint is refused), as a branch: its files are written there, its
    // curve file starting as a copy of the history, and those beside the
    // checkpoint stay as they are, so that one checkpoint
    // may go on several ways. `changes`: the parameters to go on with (from
    // `Parametres::depuis_reprise`), which may differ only in keys that
    // change neither the genes nor the recorded columns (rates, free
    // parameters, the year limit...). Headless, as every embedded run.
    // Throws Erreur when the checkpoint cannot be used or a change is
    // refused, before any file is touched. `resume` holds every recorded
    // year from the first for a run saved by `sauve`; for a checkpoint of
    // the program, those from the checkpoint on (BASE.tsd holds the others).
    // A run of a user's scenario goes on with `scenario`, the same module
    // and version as the checkpoint records.
    static Simulation reprend(const std::string& chemin, const std::string& dossier = "",
                              const Parametres* changes = nullptr,
                              const std::optional<ScenarioUtilisateur>& scenario = std::nullopt);

    Etat etat() const;
    int annee() const;
    std::uint32_t graine() const;
    Resume resume() const;
    Journal journal() const;
    Genomes genomes() const;
    Individus individus() const;

private:
    struct Interne;
    explicit Simulation(std::unique_ptr<Interne> interne);
    std::unique_ptr<Interne> interne_;
};

} // namespace tessara
