// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run's checkpoint: its whole state between two years in one file, from
// which the run continues and gives, year after year, the very files the
// uninterrupted run gives.
//
// The file: the magic line "tessara point de reprise\n", the format version
// (u32), the program's version (a string), the hash of the parameter text,
// (from format 2) the user's scenario the run uses, if any (its number,
// name, module and module version), the length of the state, the state,
// and the checksum (FNV-1a 64) of every byte before it. Format 1, without
// the scenario record, is still read. The state holds the parameter text as read, the counters,
// where the generator stands, the optimiser's and the maze's yearly state,
// every group and member in order (life values, genome, patron and follower
// links), and where each output stands (the curve file's size and the lines
// not yet written, the picture count, the text display). docs/reprise.md
// describes it field by field. Integers are little-endian.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tessara::noyau {

class Ecriture;
class Lecture;
class Parametres;
class Population;
class Simulation;

// The messages of a checkpoint that cannot be used (besides
// MESSAGE_REPRISE_ILLISIBLE, base/flux_binaire.h).
extern const char* const MESSAGE_REPRISE_ABSENTE;
extern const char* const MESSAGE_REPRISE_VERSION;
extern const char* const MESSAGE_REPRISE_PARAMETRES;
extern const char* const MESSAGE_REPRISE_ECRITURE;
extern const char* const MESSAGE_REPRISE_SCENARIO;

class Reprise {
public:
    static constexpr std::uint32_t VERSION_FORMAT = 2;
    // The oldest format still read.
    static constexpr std::uint32_t VERSION_FORMAT_MIN = 1;
    static constexpr std::string_view MAGIQUE = "tessara point de reprise\n";

    // The checkpoint of `s` (between two years) as bytes.
    static std::string etat(const Simulation& s);
    // Writes it to `chemin` atomically: beside it first, flushed, then
    // renamed over it; the previous checkpoint is kept as `chemin`.prev until
    // the new one is complete. A failure is fatal, naming the file.
    static void ecrit(const Simulation& s, const std::string& chemin);
    // The same for a checkpoint made earlier by `etat`.
    static void ecrit_octets(const std::string& octets, const std::string& chemin);

    // What the head of a checkpoint says, once its checksum is verified; the
    // state stays to be read.
    struct Entete {
        std::uint32_t format = 0;
        std::string version_programme;
        std::uint64_t empreinte_parametres = 0;
        // The user's scenario of the run (format 2), number 0 when none.
        int scenario = 0;
        std::string nom_scenario;
        std::string module;
        std::string version_module;
        std::string nom_base;
        std::string parametres; // the parameter text as read
    };
    // Reads and verifies `chemin` whole (magic, version, length, checksum);
    // fatal otherwise. `octets` receives the file, `entete` its head, and
    // the returned reader stands at the start of the state.
    static Entete lit_entete(const std::string& chemin, std::string& octets, std::size_t& debut_etat);

    // Restores the state written by `etat` into `s`, built for it (same
    // parameters, no population). Fatal, with nothing left half-made for the
    // caller to use, when the state does not hold together.
    static void restaure(Simulation& s, std::string_view octets, std::size_t debut_etat, const std::string& quoi);

    // The keys whose value may differ in the parameters a run is continued
    // with: they change neither the state's shape nor the columns recorded.
    // Returns the first key that differs and may not, "" when none.
    static std::string cle_refusee(const Parametres& avant, const Parametres& apres);

    // Refuses, naming what to do, a run of a user's scenario resumed
    // without its module, or with another module or version than the one
    // `entete` records. `module`, `version_module`: those of the scenario
    // the run would use, null when none registers it.
    static void verifie_scenario(const Entete& entete, const std::string& chemin, const std::string* module,
                                 const std::string* version_module);

private:
    class EcritureEtat;
    class LectureEtat;
};

} // namespace tessara::noyau
