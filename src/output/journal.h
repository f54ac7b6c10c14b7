#pragma once
// The run log: "tessara.mem" gains one line per completed run (parameters,
// then curve means) and "tessara.sgn" holds the column names of the last one.
//
// The line is written whole or not at all: the parameter part is checked and
// kept pending in memory, and written together with the means part.

#include <string>
#include <utility>
#include <vector>

class Parametres;

// Checks that both log files can be opened and keeps the parameter part of
// the line pending, with the time now. The log is opt-in: when
// "tessara.mem" does not exist, touches neither file and returns false
// (nothing pending, so nothing is logged; the caller may say so).
bool consigne_parametres(const Parametres& p);

// `moyennes` holds the means of curve columns 0 to largeur - 1 (its size is
// the width of the curve lines). Appends the pending parameter part and the
// means m1 .. m(largeur - 1) to "tessara.mem" and rewrites "tessara.sgn";
// lines of the year count alone give the single column m0. Without a pending
// parameter part nothing is written.
void consigne_moyennes(const std::vector<int>& moyennes);

// The fields of a run log line, by name ("tessara.sgn"'s columns): the
// parameter part ("time" now, the main parameters, p1..p15) and the means
// part (m1 .. m(largeur - 1), or m0 alone).
using Champs = std::vector<std::pair<std::string, long long>>;
Champs champs_parametres(const Parametres& p);
Champs champs_moyennes(const std::vector<int>& moyennes);

// Test support: forgets a pending parameter part.
void oublie_parametres_consignes();
