// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's driver: one command line, one run.
//
// `initialise` builds the program's run (a `Simulation`) and installs it on
// the main thread until `termine`, `etape` computes one year at a time,
// `termine` ends it (each part writes its files). With a display level above
// 4 the main window's timer calls `etape`; at 4 or below `tessara_main`
// drives it in a plain loop (a headless run).

#include <string>

#include "run/simulation.h"

namespace tessara::noyau {

// Base name of the run files from the command line: "tessara" without an
// argument, else the argument's file name up to its first '.' (leading dots
// skipped), its directory kept.
std::string nom_de_base(const std::string& argument);

int initialise(const std::string& nom_base);
// The program's run continued from the checkpoint `chemin`, with the
// parameters of the file `parametres` when one is named.
int reprend(const std::string& chemin, const std::string& parametres);
// One yearly step; see the run modes in the window's contract:
// 0 one year, no year limit; 1 and 2 year limit then one year; 3 a forced
// genome picture only. Returns 2 at the end, -1 when the run stopped for good.
int etape(int mode);

Bilan termine();

// Number of consecutive years that met the convergence test.
int compteur_convergence();

// The program's run between `initialise` and `termine`, else null.
Simulation* simulation_courante();
// Its population, else null.
Population* population_courante();

// Takes SIGINT, SIGTERM and SIGUSR1 as stop requests from now on: the
// first is kept for the run to act on, a second ends the program at once
// (the recorded lines written). `main` installs it before anything else.
void installe_arret();

// The program: options (-h/--help, --version), then at most one argument.
// Exit status 0 once a run ended (its year limit, or the user's Quit; a stop
// request that came once every year was computed changes nothing), 1 on a
// fatal error, 2 for a wrong command line (nothing created), 128 + the
// signal for a headless run stopped by SIGINT, SIGTERM or SIGUSR1 (its
// checkpoint written first), or for a run stopped before its first year
// (nothing computed, its files left as they were).
int tessara_main(int argc, char** argv);

} // namespace tessara::noyau
