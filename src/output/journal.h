// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run log: "tessara.mem" gains one line per completed run (parameters,
// then curve means) and "tessara.sgn" holds the column names of the last one.
//
// The line is written whole or not at all: the parameter part is checked and
// kept pending in memory, and written together with the means part.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessara::noyau {

class Parametres;

// The run log of one run, in the run's directory.
class Journal {
public:
    // The log files "tessara.mem" and "tessara.sgn" in `dossier` ("" : the
    // current directory).
    explicit Journal(std::string dossier = "");
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Checks that both log files can be opened and keeps the parameter part
    // of the line pending, with the time now and the year reached. The log is
    // opt-in: when "tessara.mem" does not exist, touches neither file and
    // returns false (nothing pending, so nothing is logged; the caller may
    // say so).
    bool consigne_parametres(const Parametres& p, int annee);

    // `moyennes` holds the means of curve columns 0 to largeur - 1 (its size
    // is the width of the curve lines). Appends the pending parameter part and
    // the means m1 .. m(largeur - 1) to "tessara.mem" and rewrites
    // "tessara.sgn"; lines of the year count alone give the single column m0.
    // Without a pending parameter part nothing is written.
    void consigne_moyennes(const std::vector<int>& moyennes);

    // A line being built: its column names and its values.
    struct Partie;

private:
    std::string dossier_;
    std::unique_ptr<Partie> en_attente_;
};

// The fields of a run log line, by name ("tessara.sgn"'s columns): the
// parameter part ("time" now, the main parameters with the year reached,
// p1..p15) and the means part (m1 .. m(largeur - 1), or m0 alone).
using Champs = std::vector<std::pair<std::string, long long>>;
Champs champs_parametres(const Parametres& p, int annee);
Champs champs_moyennes(const std::vector<int>& moyennes);

} // namespace tessara::noyau
